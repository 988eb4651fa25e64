import os, pickle, math, sys
from data import *
HERE = os.path.dirname(os.path.abspath(__file__))
def part(name): return open(os.path.join(HERE, name)).read()
d = pickle.load(open('gen.pkl', 'rb'))
rows, mrows, fits, num = d['rows'], d['mrows'], d['fits'], d['num']
name_of = {r['num']: r['name'] for r in rows}
REFKEYS = ['N90', 'NM89', 'BM76', 'NBS82', 'F77', 'K37', 'L97', 'D62', 'CMN68', 'R76', 'SS74', 'WS65',
           'FC84', 'LAT52', 'MGB77', 'NR72a', 'NR72b', 'M08', 'GT62', 'MU83', 'BWS92', 'ST07', 'GGS63',
           'FRM90', 'RI97', 'J02', 'BWB00', 'MBS72', 'RA87', 'CH70', 'P07', 'P09', 'P11', 'P13', 'NEA05',
           'SM', 'NA03', 'BPJ85', 'LMR06', 'MB84', 'LM07', 'EB11', 'BM85', 'S93', 'PKG00', 'SRG69',
           'PG02', 'TL84', 'M98', 'BP96', 'N82', 'B96', 'RH95', 'DR85', 'IDT07', 'SLM02', 'R06', 'RB87', 'ORNL']
def src(k):
    if k in ('', 'none'): return '—'
    if k == 'unk': return '†'
    if k == 'est': return '‡'
    if k.endswith('+'): return f"[{k[:-1]}]†"
    return f"[{k}]"
def num3(x): return f"{x:.3f}"
def rxtext(comps):
    t = []
    for k, c in comps:
        nm = name_of[k]
        cc = '' if abs(c - 1) < 1e-9 else ('−' if abs(c + 1) < 1e-9 else f"{c:g} ".replace('-', '−'))
        t.append((c < 0, cc.lstrip('−') if c < 0 else cc, nm))
    s = ''
    for i, (neg, cc, nm) in enumerate(t):
        s += (' − ' if neg else (' + ' if i else '')) + (cc if cc != '−' else '') + nm
    return s
out = []
P = out.append
FULL = {'CO2': 'CO2(aq) (H2CO3*)', 'CaBOH4+': 'CaB(OH)4+', 'CaH3SiO4': 'CaH3SiO4+', 'MgH3SiO4': 'MgH3SiO4+',
        'Mg4OH4+4': 'Mg4(OH)4+4', 'MgBOH4+': 'MgB(OH)4+', 'Fe2OH2+4': 'Fe2(OH)2+4', 'Fe3OH4+5': 'Fe3(OH)4+5',
        'Fe(SO4)2': 'Fe(SO4)2-', 'FeH3SiO4': 'FeH3SiO4+2', 'MnOH4-2': 'Mn(OH)4-2', 'Mn2OH+3': 'Mn2(OH)+3',
        'Mn2OH3+': 'Mn2(OH)3+', 'Al2OH2+4': 'Al2(OH)2+4', 'Al3OH4+5': 'Al3(OH)4+5', 'Al(SO4)2': 'Al(SO4)2-',
        'B3O3OH4-': 'B3O3(OH)4-', 'O2': 'O2(aq)', 'H2': 'H2(aq)', 'H2S': 'H2S(aq)', 'NH3': 'NH3(aq)',
        'ZnOH4-2': 'Zn(OH)4-2', 'ZnSO42-2': 'Zn(SO4)2-2', 'CuOH4-2': 'Cu(OH)4-2', 'Cu2OH2+2': 'Cu2(OH)2+2',
        'CuCO32-2': 'Cu(CO3)2-2', 'Pb2OH+3': 'Pb2(OH)+3', 'Pb3OH4+2': 'Pb3(OH)4+2', 'Pb4OH4+4': 'Pb4(OH)4+4',
        'PbCO32-2': 'Pb(CO3)2-2', 'CdOH4-2': 'Cd(OH)4-2', 'Cd2OH+3': 'Cd2(OH)+3', 'CdCO32-2': 'Cd(CO3)2-2',
        'Ni4OH4+4': 'Ni4(OH)4+4', 'FeH2AsO4': 'FeH2AsO4+2', 'ZnCO3': 'ZnCO3(aq)', 'CuCO3': 'CuCO3(aq)',
        'PbCO3': 'PbCO3(aq)', 'CdCO3': 'CdCO3(aq)', 'NiCO3': 'NiCO3(aq)', 'FeAsO4': 'FeAsO4(aq)'}
fit_of = {f[0]: f for f in fits}

# The counts the prose gives, from the data themselves: a mineral, species or
# sum added to data.py changes them here, and nowhere by hand.
COUNTS = {'ELEMENTS': sum(1 for k in MASTER if 4 <= k <= 28), 'SPECIES': len(rows),
          'FORMED': len(rows) - 3 - sum(1 for k in MASTER if 4 <= k <= 28), 'MINERALS': len(mrows),
          'SUMS': len(SUMS_MINE), 'LOOK_NATURAL': len(NATURAL), 'SUMS_NATURAL': len(SUMS),
          'LOOK_MINE': len(MINE)}
_used = {r['num'] for r in rows}
_last = max(_used)
_gaps = [n for n in range(31, _last) if n not in _used]
COUNTS['LAST_SPECIES'] = _last
COUNTS['FIRST_FREE'] = _last + 1
COUNTS['FREE_NUMBERS'] = f"from {_last + 1} to 250" + ''.join(f" or {n}" if i else f", or {n}" for i, n in enumerate(_gaps))
def counted(text):
    for k, v in COUNTS.items(): text = text.replace('@' + k + '@', str(v))
    assert '@' not in text, 'a count in the prose that mkdoc.py does not know'
    return text
P(counted(part('head.md')).rstrip('\n'))
# ---- elements
P('\n## Elements\n')
P('Elements 1 to 3 are built into the program; the ELEMENTS cards name elements 4 to 28. Slots 29 and 30 are free for elements of your own (see [Adding to the data](#adding-elements-species-and-minerals)).\n')
P('| No. | Element | Master species | Gram formula weight | Concentrations are given as | Valence V |')
P('|---:|---|---|---:|---|---:|')
FORMNOTE = {'C': 'HCO3 (61.017): mg/L of alkalinity as HCO3 and mg/L of total carbon as HCO3 both convert to moles', 'S': 'SO4 (96.06)', 'Si': 'SiO2 (60.084)',
            'N': 'N (14.007): nitrate, nitrite and ammonium all as N (mg/L NO3 × 0.2259 = mg/L N)', 'P': 'P (30.974) (mg/L PO4 × 0.3261 = mg/L P)', 'B': 'B (10.811)',
            'As': 'As (74.922): arsenate and arsenite together as As'}
P('| 1 | (H+) | H+ | — | the pH on the SOLUTION card | 0 |')
P('| 2 | (electron) | e- | — | the pe on the SOLUTION card | 0 |')
P('| 3 | (water) | H2O | — | — | 0 |')
for k in range(4, 29):
    m = MASTER[k]
    P(f"| {k} | {m[4]} | {m[0]} | {m[5]:.3f} | {FORMNOTE.get(m[4], m[6] + ' (the element)')} | {m[2]} |")
P('\nAtomic weights: IUPAC values (those of HCO3, SO4 and SiO2 are the sums of the atomic weights of their atoms).\n')

# ---- species
P('## Aqueous species\n')
P('Every species is listed with the reaction the file holds (formation from master species), its charge Z, operational valence V, '
  'activity-coefficient parameters, alkalinity contribution, log K at 25 °C and reaction enthalpy ΔH of that formation reaction, '
  'and how log K changes with temperature: **vH** van \'t Hoff with ΔH; **A** analytical expression of the published form; '
  '**A fit** the published expression refitted to the program\'s form (the largest deviation over 0–100 °C is in the last column); '
  '**‡** temperature function estimated (see [Temperature](#temperature)). The column *Constant taken* gives the reaction and '
  'constant as the source gives them; the log K in the file is that constant plus the formation constants of the ligands it names '
  '(HCO3-, HSO4-, HPO4-2, H2PO4-, B(OH)4-, H3SiO4-, Fe+3, NH4+, …, see their own rows). Source keys are in [References](#references); '
  '**†** marks a value whose source could not be confirmed (see [Values to be confirmed](#values-to-be-confirmed)); **—** no enthalpy.\n')
P('Activity coefficients: *a* is the ion size of the extended Debye–Hückel equation (Kielland 1937 [K37]); *a, b* the two parameters '
  'of the Truesdell–Jones form as tabulated by [L97] (IGAM = 1); *Davies* the Davies equation [D62] (charged species without an ion size); '
  'uncharged species take log γ = 0.1 I.\n')
P('| No. | Name | Species | Reaction in the file | Z | V | γ | Alk | log K 25 °C | ΔH | T | Constant taken | ΔH from | max dev |')
P('|---:|---|---|---|---:|---:|---|---:|---:|---:|---|---|---|---:|')
for r in rows:
    n = r['num']
    if r['tj']: g = f"a, b = {r['tj'][0]:g}, {r['tj'][1]:g}"
    elif r['z'] == 0: g = '0.1 I'
    elif r['aion'] > 0: g = f"a = {r['aion']:g}" + ('*' if r['name'] in EST_AION else '')
    else: g = 'Davies'
    if n in (2, 3): g = '—'
    if n <= 30:
        P(f"| {n} | `{r['name']}` | {r['name']} | master species: {r['name']} | {r['z']:g} | {r['v']:g} | {g} | {r['alk']:g} | 0 | 0 | — | identity | — | |")
        continue
    s = r['s']
    full = FULL.get(r['name'], r['name'])
    pub = published(s)
    if pub:
        ptxt, own = pub
        for short, long_ in FULL.items():
            ptxt = ptxt.replace(' ' + short + ' ', ' ' + long_ + ' ') if (' ' + short + ' ') in (ptxt + ' ') else ptxt
            if ptxt.endswith(' ' + short): ptxt = ptxt[:-len(short)] + long_
        if own.an is not None:
            ctext = f"{ptxt}: analytical, {own.lk:.3f} at 25 °C {src(s['ks'])}"
        else:
            ctext = f"{ptxt}: {own.lk:.3f}, ΔH {own.dh:.3f} {src(s['ks'])}" if s['hs'] not in ('none', 'est') else f"{ptxt}: {own.lk:.3f} {src(s['ks'])}"
        if r['name'] == 'Mn+3': ctext += ' (E° = 1.51 V)'
        if r['name'] == 'H3AsO3': ctext += ' (E° = 0.560 V)'
        if r['name'] == 'Cu+': ctext += ' (E° = 0.161 V)'
    else:
        ctext = src(s['ks'])
    if s['hs'] == 'est': tcol = '‡'
    elif r['ian']: tcol = 'A fit' if r['fitted'] else 'A'
    else: tcol = 'vH'
    hs = src(s['hs']) if s['hs'] not in ('est',) else '‡'
    dev = f"{r['err']:.4f}" if r['ian'] else ''
    P(f"| {n} | `{r['name']}` | {full} | {rxtext(r['comps'])} | {r['z']:g} | {r['v']:g} | {g} | {r['alk']:g} | {r['lk']:.3f} | {r['dh']:.3f} | {tcol} | {ctext} | {hs} | {dev} |")
P('\n\\* ion size by analogy: Mn+3 with the other trivalent ions of Kielland\'s 9 Å group (Fe+3, Al+3), for which Kielland gives none; '
  'AsO4-3 and HAsO4-2 with PO4-3 and HPO4-2 (4 Å).\n')
P('Names longer than eight characters are shortened on the cards: parentheses are dropped (`Fe2OH2+4` is Fe2(OH)2+4, `CaBOH4+` is CaB(OH)4+), '
  'and where that is not enough the charge sign is dropped (`Al(SO4)2` and `Fe(SO4)2` carry charge −1, `CaH3SiO4` and `MgH3SiO4` +1, `FeH3SiO4` and `FeH2AsO4` +2).\n')

# ---- analytical
P('### Analytical expressions\n')
P('The published expressions have the form log K = A + B·T + C/T + D·log10 T + E/T², T in kelvin (t + 273.15). The program evaluates '
  'A1 + A2·T + A3/T + A4·T² + A5/T² with T = t + 273.16. Where D is 0 the published coefficients are written as they are (A1 = A, A2 = B, A3 = C, A5 = E); '
  'otherwise the expression (summed with those of the ligands of the species) is refitted by least squares to the program\'s form over 0–100 °C '
  '(201 points), with T = t + 273.16, and the fit checked against the published function with the coefficients rounded to 4-byte reals as the '
  'program holds them. The largest deviation of any fit is '
  f"{max(f[2] for f in fits):.4f} log units (celestite); all are below 0.001. Outside 0–100 °C the fitted forms are not to be trusted.\n")
P('| Reaction | A | B | C | D | E | Source |')
P('|---|---:|---:|---:|---:|---:|---|')
AN = [('H2O = OH- + H+', KW, 'N90'), ('CO2(aq) + H2O = HCO3- + H+', K1, 'N90'), ('HCO3- = CO3-2 + H+', K2, 'N90'),
      ('SO4-2 + H+ = HSO4-', (-56.889, 0.006473, 2307.9, 19.8858, 0), 'N90'), ('F- + H+ = HF', (-2.033, 0.012645, 429.01, 0, 0), 'N90'),
      ('H4SiO4 = H3SiO4- + H+', H3SiO4.an, 'N90'), ('H4SiO4 = H2SiO4-2 + 2 H+', H2SiO4.an, 'N90'),
      ('H3BO3 + OH- = B(OH)4- (summed with the water function above for the entry)', MBS72_B, 'MBS72'),
      ('Ca+2 + CO3-2 = CaCO3', (-1228.732, -0.299440, 35512.75, 485.818, 0), 'N90'), ('Ca+2 + HCO3- = CaHCO3+', (1209.120, 0.31294, -34765.05, -478.782, 0), 'N90'),
      ('Mg+2 + CO3-2 = MgCO3', (0.9910, 0.00667, 0, 0, 0), 'N90'), ('Mg+2 + HCO3- = MgHCO3+', (-59.215, 0, 2537.455, 20.92298, 0), 'N90'),
      ('Sr+2 + CO3-2 = SrCO3', (-1.019, 0.012826, 0, 0, 0), 'N90'), ('Sr+2 + HCO3- = SrHCO3+', (-3.248, 0.014867, 0, 0, 0), 'N90'),
      ('Ba+2 + CO3-2 = BaCO3', (0.113, 0.008721, 0, 0, 0), 'N90'), ('Ba+2 + HCO3- = BaHCO3+', (-3.0938, 0.013669, 0, 0, 0), 'N90'),
      ('Al+3 + H2O = AlOH+2 + H+', (-38.253, 0, -656.27, 14.327, 0), 'NM89'), ('Al+3 + 2 H2O = Al(OH)2+ + 2 H+', (88.500, 0, -9391.6, -27.121, 0), 'NM89'),
      ('Al+3 + 3 H2O = Al(OH)3 + 3 H+', (226.374, 0, -18247.8, -73.597, 0), 'NM89'), ('Al+3 + 4 H2O = Al(OH)4- + 4 H+', (51.578, 0, -11168.9, -14.865, 0), 'NM89')]
for m in mrows:
    if m['an'] is not None:
        AN.append((f"{m['name']} ({m['full']}) dissolution", m['an'], m['ks']))
for t, c, k in AN:
    c = (list(c) + [0]*5)[:5]
    P(f"| {t} | {c[0]:.10g} | {c[1]:.10g} | {c[2]:.10g} | {c[3]:.10g} | {c[4]:.10g} | {src(k) if k != '†' else '†'} |")

# ---- minerals
P('\n## LOOK MIN minerals\n')
P('Each mineral reaction is written as dissolution, in species numbers (master or other species). Gas phases are entries whose '
  '"log IAP/KT" is the log partial pressure (atm) of the gas in equilibrium with the solution. *THOR* is the operational valence of one mole '
  'of the reaction (the sum of coefficient × V of its species, the electron counting −1): the value to put in columns 16–25 of a MINERALS '
  'card that uses the same reaction. *T*: as for the species; log K of minerals without an enthalpy (—) does not change with temperature '
  'and is for use near 25 °C only.\n')
P('The column *File* says which data file lists the mineral: **N** `GELVARN.THM` (natural waters), **M** `GELVARN-MINE.THM` '
  '(metal-bearing and mine waters, see [The data file for mine waters](#the-data-file-for-metal-bearing-and-mine-waters)), **N M** both; '
  '**—** in neither list (a deck adds it with a LOOK MIN block of these cards).\n')
P('| Name | Mineral | Reaction (species numbers in parentheses) | log K 25 °C | ΔH | T | THOR | Source (log K; ΔH) | max dev | File |')
P('|---|---|---|---:|---:|---|---:|---|---:|---|')
for m in mrows:
    comps = m['cn']
    thor = sum(c * (-1.0 if k == 2 else next(r['v'] for r in rows if r['num'] == k)) for k, c in comps)
    rx = rxtext(comps)
    rx = ' '.join(rx.split())
    rx2 = []
    for k, c in comps:
        nm = name_of[k]
        cc = f"{abs(c):g} " if abs(abs(c) - 1) > 1e-9 else ''
        rx2.append((c < 0, f"{cc}{nm} ({k})"))
    rxs = ''
    for i, (neg, t) in enumerate(rx2):
        rxs += (' − ' if neg else (' + ' if i else '')) + t
    tcol = ('A fit' if m['fitted'] else 'A') if m['ian'] else 'vH'
    hsrc = src(m['hs']) if not m['ian'] else src(m['ks'])
    dev = f"{m['err']:.4f}" if m['ian'] else ''
    files = ' '.join({'natural': 'N', 'mine': 'M'}[f] for f in m['files']) or '—'
    P(f"| `{m['name']}` | {m['full']} | {rxs} | {m['lk']:.3f} | {m['dh']:.3f} | {tcol} | {thor:g} | {src(m['ks'])}; {hsrc} | {dev} | {files} |")

P('\nTo hold one of these minerals at equilibrium in a reaction path, copy it onto a MINERALS card with the same reaction: '
  'its THOR in columns 16–25, log K in 26–35, ΔH in 36–45 and, for the minerals with an analytical expression, the flag 1 in '
  'column 51 and, after the reaction cards, the card of A1..A5 as the file holds them (below, in the fields of 12 columns '
  'of the card). A mineral held with van \'t Hoff constants instead departs from the LOOK MIN saturation index at other '
  'temperatures: calcite held with log K −8.48 and ΔH −2.30 at 90 °C shows log IAP/KT 0.34 in the LOOK MIN list.\n')
P('| Name | A1 | A2 | A3 | A4 | A5 |')
P('|---|---:|---:|---:|---:|---:|')
from fit import fnum
for m in mrows:
    if m['ian']:
        P(f"| `{m['name']}` | " + ' | '.join(fnum(x).strip() for x in m['a']) + ' |')

# ---- sums
P('\n## Sums\n')
P('A sum is the sum of the molalities of its species; a species listed twice counts twice, so the sums of Fe(III) and of the hydroxo complexes of Al '
  'count atoms of Fe and Al in the polynuclear species.\n')
P('| Name | What it is | Species |')
P('|---|---|---|')
SUMDESC = {'DIC': 'total dissolved carbon: CO2(aq), HCO3-, CO3-2 and all carbonate complexes', 'Fe(II)': 'all ferrous iron',
           'Fe(III)': 'all ferric iron (atoms)', 'S(-II)': 'dissolved sulfide', 'N(-III)': 'ammonia nitrogen',
           'Ca-cplx': 'calcium bound in complexes (the free ion is species 4)', 'Al-OH': 'aluminium in hydroxo complexes (atoms)',
           'Al-F': 'aluminium in fluoro complexes', 'As(V)': 'arsenate, free and in complexes', 'As(III)': 'arsenite'}
for nm, lst in SUMS_MINE:
    P(f"| `{nm}` | {SUMDESC[nm]} | " + ', '.join(f"{x} ({num[x]})" for x in lst) + ' |')
P('\nThe sums `As(V)` and `As(III)` are in `GELVARN-MINE.THM` only.\n')
P(counted(part('tail1.md')).rstrip('\n'))
P('\n## Values to be confirmed\n')
P('The constants were composed from the compilations and papers of the references. For the entries below the value, or its '
  'attribution to the source named, could not be confirmed against the original when the file was composed: a key with † names the '
  'source the value is believed to come from; † alone means that no source can be named. These are mostly minor complexes, which '
  'change the speciation of the major elements little, and minerals whose solubility is itself uncertain by more than the '
  'difference between published values (the apatites, iron oxides and sulfides, magnesite). They are the first candidates for '
  'review. Most of the trace-metal entries carry † for one reason: they take the values recommended by the IUPAC and NEA '
  'evaluations [P07], [P09], [P11], [P13], [NEA05], whose tables could not be read when the file was composed; they are to '
  'be checked against those tables first.\n')
P('| Entry | Value and believed source |')
P('|---|---|')
EXTRA = {'B(OH)4-': '; the analytical expression (which reproduces log K −9.24 and ΔH 3.23 kcal/mol at 25 °C): †',
         'HydrxApa': '; log Ksp = −58.5 for Ca5(PO4)3OH = 5 Ca+2 + 3 PO4-3 + OH-, within the spread of published values (about −57 to −59), held constant in that form (see [Mended entries](#mended-entries))',
         'Schwertm': '; an apparent constant of a metastable phase of variable composition: no single value is defensible (see the note under [The data file for mine waters](#the-data-file-for-metal-bearing-and-mine-waters))',
         'FluorApa': '; published log Ksp of fluorapatite spread over about −59 to −61'}
def line(label, nm, ks, hs):
    bad = [(w, k) for w, k in (('log K', ks), ('ΔH', hs)) if k == 'unk' or k.endswith('+')]
    if bad:
        P(f"| {label} `{nm}` | " + '; '.join(f"{w} {src(k)}" for w, k in bad) + EXTRA.get(nm, '') + ' |')
for r in rows:
    if r['s']: line(f"species {r['num']}", r['name'], r['s']['ks'], r['s']['hs'])
for m in mrows:
    line('mineral', m['name'], m['ks'], m['hs'])
P(counted(part('tail2.md')).rstrip('\n'))
open(sys.argv[1], 'w').write('\n'.join(out) + '\n')
