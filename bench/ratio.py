#!/usr/bin/env python3
"""Instructions per iteration of the equilibrium calculation against the
floating-point work that its equations require.

    ratio.py CALLGRIND_OUT WORK_TXT

CALLGRIND_OUT: valgrind --tool=callgrind --toggle-collect='MODEL(State&)'
of a whole run, so that it counts the instructions of every equilibrium
calculation and nothing else.  WORK_TXT: `gelvarn_bench --work DECK` for the
same deck, the multiply-adds and lone operations that the equations require.

The floor is the floating-point work itself, in instructions:
  - each multiply-add two (a multiplication and an addition: the build keeps
    contraction off, so there is no fused instruction), each lone addition,
    multiplication, division or square root one;
  - each power and logarithm what the maths library spends on it, counted by
    callgrind in the same run (calls and instructions of pow, log10, log10f).
The format texts parsed in the first calculation (once per run) are not
iteration work and are left out of the measured count.
"""
import re
import sys


def parse_callgrind(path):
    """Total Ir, and the calls and inclusive Ir of every call edge."""
    names = {"fn": {}, "ob": {}}
    ob_of_fn = {}
    edges = []  # (caller, callee, calls, inclusive Ir)
    total = None
    cur_ob = cur_fn = None
    cob = cfn = None
    pending_calls = None

    def name(kind, text):
        m = re.match(r"\((\d+)\)(?: (.*))?$", text)
        if not m:
            return text
        key, val = m.group(1), m.group(2)
        table = names[kind]
        if val is not None:
            table[key] = val
        return table.get(key, key)

    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("ob="):
                cur_ob = name("ob", line[3:])
            elif line.startswith("fn="):
                cur_fn = name("fn", line[3:])
                ob_of_fn.setdefault(cur_fn, cur_ob)
                cob = None
            elif line.startswith("cob="):
                cob = name("ob", line[4:])
            elif line.startswith("cfn="):
                cfn = name("fn", line[4:])
                if cob is not None:
                    ob_of_fn.setdefault(cfn, cob)
            elif line.startswith("calls="):
                pending_calls = int(line[6:].split()[0])
            elif line.startswith("totals:") or line.startswith("summary:"):
                total = int(line.split()[1])
            elif pending_calls is not None and line and (line[0].isdigit() or line[0] in "+-*"):
                cost = int(line.split()[1]) if len(line.split()) > 1 else 0
                edges.append((cur_fn, cfn, pending_calls, cost))
                pending_calls = None
                cob = None
    return total, edges, ob_of_fn


def read_work(path):
    w = {}
    with open(path) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2:
                w[parts[0]] = [float(x) for x in parts[1:]]
    return w


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    total, edges, ob_of_fn = parse_callgrind(sys.argv[1])
    work = read_work(sys.argv[2])
    iters = work["iterations"][0]
    is_libm = lambda fn: "libm" in (ob_of_fn.get(fn) or "")

    # Calls from the program into the maths library, by function.
    lib = {}
    for caller, callee, calls, cost in edges:
        if is_libm(callee) and not is_libm(caller):
            base = callee.split("@")[0]
            c, i = lib.get(base, (0, 0))
            lib[base] = (c + calls, i + cost)
    fmt = sum(cost for caller, callee, calls, cost in edges
              if callee.startswith("gelvarn::format(") and not caller.startswith("gelvarn::format("))
    slnq_calls = sum(calls for caller, callee, calls, cost in edges
                     if callee.startswith("SLNQ(") and not caller.startswith("SLNQ("))

    measured = total - fmt
    ma = work["ma"][0] + slnq_calls * work["slnq_ma_per_call"][0]
    ops = work["ops"][0] + slnq_calls * work["slnq_ops_per_call"][0]
    lib_ir = sum(i for c, i in lib.values())
    floor = 2 * ma + ops + lib_ir

    print(f"calculations {work['calculations'][0]:.0f}, iterations {iters:.0f}, "
          f"species {work['species'][0]:.0f}..{work['species'][1]:.0f}, "
          f"unknowns {work['unknowns'][0]:.0f}..{work['unknowns'][1]:.0f}, "
          f"solver calls {slnq_calls}")
    print(f"{'per iteration':28s}{'count':>10s}{'instructions':>14s}")
    for base in sorted(lib):
        c, i = lib[base]
        print(f"{base + ' calls':28s}{c / iters:10.1f}{i / iters:14.0f}"
              f"   ({i / c:.0f} per call)")
    print(f"{'multiply-adds':28s}{ma / iters:10.0f}{2 * ma / iters:14.0f}")
    print(f"{'lone operations':28s}{ops / iters:10.0f}{ops / iters:14.0f}")
    print(f"{'floor (sum)':28s}{'':10s}{floor / iters:14.0f}")
    print(f"{'measured (callgrind)':28s}{'':10s}{measured / iters:14.0f}"
          f"   (format texts parsed once: {fmt} left out)")
    print(f"ratio measured / floor: {measured / floor:.2f}")


if __name__ == "__main__":
    main()
