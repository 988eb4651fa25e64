import math, sys
from data import *
from fit import lsq, prog_eval, f32, fnum, sig

def f103(x):
    s = f"{x:10.3f}"
    assert len(s) == 10, x
    return s

# number the species
num = {}
for k, m in MASTER.items(): num[m[0]] = k
for i, s in enumerate(SP):
    s['num'] = 31 + i
    if s['name']: num[s['name']] = s['num']
assert len(set(num)) == len(num)
ZV = {k: (m[1], m[2] if k != 2 else -1, m[3]) for k, m in MASTER.items()}

def zval(name):
    """charge written in the name: trailing +, -, +n, -n"""
    import re
    m = re.search(r'([+-])(\d?)$', name)
    if not m: return 0
    return (1 if m.group(1) == '+' else -1) * int(m.group(2) or 1)

TMIN, TMAX = 0.0, 100.0
def program_coefs(an):
    """program form A1 + A2 T + A3/T + A4 T^2 + A5/T^2; fitted when the published form has log T"""
    A, B, C, D, Ee = (list(an) + [0]*5)[:5]
    pub = lambda t: ev(an, t + 273.15)
    if D == 0:
        a = [A, B, C, 0.0, Ee]; fitted = False
    else:
        a = lsq(pub, TMIN, TMAX); fitted = True
    # the coefficients as written on the card
    a = [float(fnum(x)) for x in a]
    err = max(abs(prog_eval(a, t/2) - pub(t/2)) for t in range(0, 201))
    return a, fitted, err

out = []
def card(s): 
    assert len(s) <= 80, s
    out.append(s.rstrip())

fits = []
card('ELEMENTS')
for k in range(4, 31):
    if k in MASTER:
        m = MASTER[k]
        card(f"{m[4]:<8s}  {k:2d}   {m[5]:10.3f}")
card(f"{'':8s}  {0:2d}")
card('SPECIES')
rows = []
def spcard(n, name, comps, ian, igam, z, v, aion, ga, gb, alk, lk, dh, a):
    card(f"{n:3d}")
    card(f"{name:<8s}  {len(comps):3d}{ian:1d}{igam:1d}" + ''.join(f103(x) for x in (z, v, aion, ga, gb, alk)))
    card(f103(lk) + f103(dh) + (''.join(fnum(x) for x in a) if ian else ''))
    assert 1 <= len(comps) <= 6
    card(''.join(f"{kk:3d}{cc:7.3f}" for kk, cc in comps))
for k in sorted(MASTER):
    m = MASTER[k]; name = m[0]
    tj = TJ.get(name)
    aion = KIEL.get(name, 0.0)
    spcard(k, name, [(k, 1.0)], 0, 1 if tj else 0, m[1], m[2], aion, tj[0] if tj else 0.0,
           tj[1] if tj else 0.0, m[3], 0.0, 0.0, None)
    rows.append(dict(num=k, name=name, comps=[(k, 1.0)], z=m[1], v=m[2], aion=aion, tj=tj, alk=m[3],
                     lk=0.0, dh=0.0, ian=0, fitted=False, err=0, ks='', hs='', note='master species', s=None))
for s in SP:
    if s['name'] is None: continue          # a number left free
    rx = s['rx']
    comps = sorted(rx.comps.items(), key=lambda kv: (kv[0] < 4, kv[0]))  # elements first, then H2O/H+/e-
    # order: metal/ligand masters ascending, then 3, 1, 2
    comps = [kv for kv in sorted(rx.comps.items()) if kv[0] >= 4] + \
            [(kk, rx.comps[kk]) for kk in (3, 1, 2) if kk in rx.comps]
    z = sum(c*ZV[k][0] for k, c in comps)
    v = sum(c*ZV[k][1] for k, c in comps)
    alk = s['alk'] if s['alk'] is not None else sum(c*ZV[k][2] for k, c in comps)
    assert abs(z - zval(s['name'])) < 1e-9 or s['note'].find('charge') >= 0, (s['name'], z)
    name = s['name']
    tj = TJ.get(name)
    aion = KIEL.get(name, EST_AION.get(name, 0.0))
    if z == 0: aion = 0.0
    ian = 1 if rx.an is not None else 0
    a, fitted, err = (program_coefs(rx.an) if ian else (None, False, 0.0))
    if ian: fits.append((name, fitted, err))
    spcard(s['num'], name, comps, ian, 1 if tj else 0, z, v, aion, tj[0] if tj else 0.0,
           tj[1] if tj else 0.0, alk, rx.lk, rx.dh, a)
    rows.append(dict(num=s['num'], name=name, comps=comps, z=z, v=v, aion=aion, tj=tj, alk=alk, lk=rx.lk,
                     dh=rx.dh, ian=ian, fitted=fitted, err=err, ks=s['ks'], hs=s['hs'], note=s['note'], s=s, a=a))
card(f"{0:3d}")
head = list(out)        # ELEMENTS and SPECIES: the same in every data file

mrows = []
for m in MN:
    comps = [(num[n], c) for n, c in m['comps']]
    assert len(comps) <= 10
    zs = sum(c*ZV.get(k, (None,))[0] if k <= 30 else c*next(r['z'] for r in rows if r['num'] == k) for k, c in comps)
    assert abs(zs) < 1e-9, m['name']
    if m['an'] is not None:
        a, fitted, err = program_coefs(m['an'])
        lk, dh = ev(m['an'], 298.15), dhof(m['an'])
        fits.append((m['name'], fitted, err))
    else:
        a, fitted, err = None, False, 0.0
        lk, dh = m['lk'], m['dh']
    mrows.append(dict(m, lk=lk, dh=dh, ian=1 if a else 0, fitted=fitted, err=err, a=a, cn=comps,
                      files=[f for f, lst in (('natural', NATURAL), ('mine', MINE)) if m['name'] in lst]))
mbyname = {m['name']: m for m in mrows}

def datafile(path, looklist, sums):
    """the whole file: the common ELEMENTS and SPECIES blocks, then its own LOOK MIN and SUMS"""
    out[:] = list(head)
    assert len(looklist) <= 40 and len(sums) <= 10
    card('LOOK MIN')
    for name in looklist:
        m = mbyname[name]
        card(f"{m['name']:<8s}  {len(m['cn']):2d}{'':13s}{f103(m['lk'])}{f103(m['dh'])}{'':5s}{m['ian']:1d}")
        line = ''
        for i, (k, c) in enumerate(m['cn']):
            line += f"{k:4d}{c:11.3f}"
            if i % 5 == 4: card(line); line = ''
        if line: card(line)
        if m['a']: card(''.join(fnum(x) for x in m['a']))
    card(f"{'':8s}  {0:2d}")
    card('SUMS')
    for nm, lst in sums:
        ks = [num[x] for x in lst]
        assert len(ks) <= 50
        card(f"{nm:<8s}  {len(ks):2d}")
        for i in range(0, len(ks), 20):
            card(''.join(f"{k:4d}" for k in ks[i:i+20]))
    card(f"{'':8s}  {0:2d}")
    card('END')
    open(path, 'w').write('\n'.join(out) + '\n')

def look_elements(path):
    """the elements (by name) that the LOOK MIN minerals of a data file hold, with their counts,
    read back from the file as the program reads its cards"""
    cards = open(path).read().split('\n')
    names, comps, held = {}, {}, {}
    i = 0
    while i < len(cards):
        kw = cards[i][:8].strip(); i += 1
        if kw == 'ELEMENTS':
            while int(cards[i][10:12] or 0) != 0:
                names[int(cards[i][10:12])] = cards[i][:8].strip(); i += 1
            i += 1
        elif kw == 'SPECIES':
            while int(cards[i][:3]) != 0:
                n = int(cards[i][:3]); nc = int(cards[i + 1][10:13]); i += 2
                comps[n] = set()
                if nc:
                    i += 1
                    for k in range(nc):
                        if k and k % 6 == 0: i += 1
                        comps[n].add(int(cards[i][10 * (k % 6):10 * (k % 6) + 3]))
                    i += 1
            i += 1
        elif kw == 'LOOK MIN':
            while int(cards[i][10:12] or 0) != 0:
                nc = int(cards[i][10:12]); ian = cards[i][50:51].strip() == '1'; i += 1
                els = set()
                for k in range(nc):
                    if k and k % 5 == 0: i += 1
                    sp = int(cards[i][15 * (k % 5):15 * (k % 5) + 4])
                    els |= {sp} if sp <= 30 else comps.get(sp, set())
                i += 1 + (1 if ian else 0)
                for e in els:
                    if 4 <= e <= 30: held[names[e]] = held.get(names[e], 0) + 1
            i += 1
    return held

def shipped_header(path, files):
    """driver/shipped.h: for each shipped data file, the elements its LOOK MIN minerals hold"""
    out = ['// The shipped data files and the elements that the minerals of their LOOK MIN',
           '// lists hold, with the number of minerals of each: written by thermo/gen.py',
           '// with the files themselves (do not edit; data.generated holds it to them).',
           '// The hint of driver/look_hint.cpp names a file from it.',
           '#pragma once', '', 'namespace gelvarn {', '',
           'struct ShippedElement {', '  const char* name;', '  int minerals;', '};',
           'struct ShippedFile {', '  const char* file;', '  const ShippedElement* elements;',
           '  int n;', '};', '']
    tables = []
    for k, (name, p) in enumerate(files):
        held = look_elements(p)
        rows = ', '.join(f'{{"{e}", {n}}}' for e, n in sorted(held.items()))
        out.append(f'inline constexpr ShippedElement kSHIPPED{k}[] = {{{rows}}};')
        tables.append(f'{{"{name}", kSHIPPED{k}, {len(held)}}}')
    out += ['', 'inline constexpr ShippedFile kSHIPPED[] = {' + ', '.join(tables) + '};', '',
            '}  // namespace gelvarn']
    open(path, 'w').write('\n'.join(out) + '\n')

def mineral_names(header, tsv, files):
    """tools/common/mineral_names.h and tools/common/mineral_names.tsv: for each shipped data
    file, its SHA-256 and the full name of each LOOK MIN mineral by its card name, the same rows
    in both (the C++ tools compile the header in; the build configures the table into
    gelvarn-plot)"""
    import hashlib
    head = ['The full names of the LOOK MIN minerals of the shipped data files, by the name',
            'of their cards, for the tables and figures of the tools: written by thermo/gen.py',
            'with the files themselves (do not edit; data.generated holds it to them).  A',
            'report whose data file has another SHA-256 keeps the names of its cards.']
    h = ['// ' + line for line in head]
    h += ['#pragma once', '', 'namespace gvt {', '',
          'struct MineralName {', '  const char* card;  // columns 1-8 of the LOOK MIN card',
          '  const char* full;  // the name the tools show', '};',
          'struct NamedDataFile {', '  const char* file;    // the shipped name',
          '  const char* sha256;  // of its bytes', '  const MineralName* names;', '  int n;', '};', '']
    t = ['# ' + line for line in head]
    t += ['# "file" NAME SHA-256, then one line per mineral: card name, full name (tab-separated)']
    tables = []
    for k, (name, path, looklist) in enumerate(files):
        sha = hashlib.sha256(open(path, 'rb').read()).hexdigest()
        pairs = [(m, FULL_NAME.get(m, m)) for m in looklist]
        assert len({f.lower() for _, f in pairs}) == len(pairs), name
        rows = ', '.join(f'{{"{c}", "{f}"}}' for c, f in pairs)
        h.append(f'inline constexpr MineralName kNAMES{k}[] = {{{rows}}};')
        tables.append(f'{{"{name}", "{sha}", kNAMES{k}, {len(pairs)}}}')
        t.append(f'file\t{name}\t{sha}')
        t += [f'{c}\t{f}' for c, f in pairs]
    h += ['', 'inline constexpr NamedDataFile kMINERAL_NAMES[] = {' + ', '.join(tables) + '};', '',
          '}  // namespace gvt']
    open(header, 'w').write('\n'.join(h) + '\n')
    open(tsv, 'w').write('\n'.join(t) + '\n')

natural = sys.argv[1] if len(sys.argv) > 1 else 'GELVARN.THM'
mine = sys.argv[2] if len(sys.argv) > 2 else 'GELVARN-MINE.THM'
datafile(natural, NATURAL, SUMS)
datafile(mine, MINE, SUMS_MINE)
shipped_header(sys.argv[3] if len(sys.argv) > 3 else 'shipped.h',
               [('GELVARN.THM', natural), ('GELVARN-MINE.THM', mine)])
mineral_names(sys.argv[4] if len(sys.argv) > 4 else 'mineral_names.h',
              sys.argv[5] if len(sys.argv) > 5 else 'mineral_names.tsv',
              [('GELVARN.THM', natural, NATURAL), ('GELVARN-MINE.THM', mine, MINE)])
print('species', len(rows), 'non-master', sum(1 for s in SP if s['name']), 'minerals', len(MN), 'natural', len(NATURAL), 'mine', len(MINE))
print('max fit error', max(f[2] for f in fits), [f for f in fits if f[2] > 0.002])
import pickle
pickle.dump(dict(rows=rows, mrows=mrows, fits=fits, num=num), open('gen.pkl', 'wb'))
