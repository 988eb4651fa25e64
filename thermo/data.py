# Source table for GELVARN.THM (scratch generator; the file itself is the product).
import math
from fit import lsq, prog_eval
LN10R = 1.98720425864083e-3 * math.log(10)      # R ln10, kcal/(mol K)
KJ = 1/4.184                                      # kJ -> kcal
RTLN10_KJ = 8.314462618e-3 * 298.15 * math.log(10) # kJ/mol

class Rx:
    """A reaction in master species: comps {master: coef}; log K at 25 C, dH kcal/mol;
    an = (A,B,C,D,E) of log K = A + B T + C/T + D log10 T + E/T^2 or None (van 't Hoff)."""
    def __init__(s, comps, lk=0.0, dh=0.0, an=None):
        s.comps = {k: v for k, v in comps.items() if v != 0}
        s.lk, s.dh, s.an = lk, dh, an
        s.label = None                 # a named ligand or master: shown by its name
        s.terms = [(1.0, None, s)]     # parts of a combination; None = a constant of its own
        if an is not None:
            s.lk = ev(an, 298.15); s.dh = dhof(an)
    def logform(s):
        if s.an is not None: return list(s.an)
        return [s.lk + s.dh/(LN10R*298.15), 0.0, -s.dh/LN10R, 0.0, 0.0]
    def parts(s):
        return [(1.0, s.label, None)] if s.label else s.terms
    def __add__(a, b):
        c = dict(a.comps)
        for k, v in b.comps.items(): c[k] = c.get(k, 0) + v
        r = Rx(c, a.lk + b.lk, a.dh + b.dh)
        if a.an is not None or b.an is not None:
            r.an = [x + y for x, y in zip(a.logform(), b.logform())]
            r.lk = a.lk + b.lk; r.dh = a.dh + b.dh
        r.terms = a.parts() + b.parts()
        return r
    def __rmul__(s, n):
        r = Rx({k: n*v for k, v in s.comps.items()}, n*s.lk, n*s.dh)
        if s.an is not None: r.an = [n*x for x in s.an]; r.lk = n*s.lk; r.dh = n*s.dh
        r.terms = [(n*c, l, o) for c, l, o in s.parts()]
        return r

def ev(c, T):
    A, B, C, D, E = (list(c) + [0]*5)[:5]
    return A + B*T + C/T + D*math.log10(T) + E/T**2
def dhof(c, T=298.15, h=0.005):
    return (ev(c, T+h) - ev(c, T-h))/(2*h) * LN10R * T*T
def neg(c): return [-x for x in (list(c)+[0]*5)[:5]]
def add(*cs): return [sum(x) for x in zip(*[(list(c)+[0]*5)[:5] for c in cs])]
def gibbs(dG_kJ, dH_kJ):
    """log K and dH (kcal) from the standard reaction Gibbs energy and enthalpy, kJ/mol."""
    return -dG_kJ/RTLN10_KJ, dH_kJ*KJ

# ---- masters -------------------------------------------------------------------
H, E, W = 1, 2, 3
Ca, Mg, Na, K, Fe, Mn, Al, Ba, Sr, Si, Cl, C, S, N, P, F, B, Li, Br = range(4, 23)
Zn, Cu, Pb, Cd, Ni, As = range(23, 29)
MASTER = {  # num: (species name, Z, V, alk, element name, gfw, form)
  1: ('H+', 1, 0, -1), 2: ('e-', -1, 0, 0), 3: ('H2O', 0, 0, 0),
  Ca: ('Ca+2', 2, 2, 0, 'Ca', 40.078, 'Ca'),
  Mg: ('Mg+2', 2, 2, 0, 'Mg', 24.305, 'Mg'),
  Na: ('Na+', 1, 1, 0, 'Na', 22.990, 'Na'),
  K:  ('K+', 1, 1, 0, 'K', 39.098, 'K'),
  Fe: ('Fe+2', 2, 2, 0, 'Fe', 55.845, 'Fe'),
  Mn: ('Mn+2', 2, 2, 0, 'Mn', 54.938, 'Mn'),
  Al: ('Al+3', 3, 3, 0, 'Al', 26.982, 'Al'),
  Ba: ('Ba+2', 2, 2, 0, 'Ba', 137.327, 'Ba'),
  Sr: ('Sr+2', 2, 2, 0, 'Sr', 87.62, 'Sr'),
  Si: ('H4SiO4', 0, 4, 0, 'Si', 60.084, 'SiO2'),
  Cl: ('Cl-', -1, -1, 0, 'Cl', 35.453, 'Cl'),
  C:  ('CO3-2', -2, 4, 2, 'C', 61.017, 'HCO3'),
  S:  ('SO4-2', -2, 6, 0, 'S', 96.06, 'SO4'),
  N:  ('NO3-', -1, 5, 0, 'N', 14.007, 'N'),
  P:  ('PO4-3', -3, 5, 2, 'P', 30.974, 'P'),
  F:  ('F-', -1, -1, 0, 'F', 18.998, 'F'),
  B:  ('H3BO3', 0, 3, 0, 'B', 10.811, 'B'),
  Li: ('Li+', 1, 1, 0, 'Li', 6.941, 'Li'),
  Br: ('Br-', -1, -1, 0, 'Br', 79.904, 'Br'),
  Zn: ('Zn+2', 2, 2, 0, 'Zn', 65.38, 'Zn'),
  Cu: ('Cu+2', 2, 2, 0, 'Cu', 63.546, 'Cu'),
  Pb: ('Pb+2', 2, 2, 0, 'Pb', 207.2, 'Pb'),
  Cd: ('Cd+2', 2, 2, 0, 'Cd', 112.414, 'Cd'),
  Ni: ('Ni+2', 2, 2, 0, 'Ni', 58.693, 'Ni'),
  As: ('AsO4-3', -3, 5, 2, 'As', 74.922, 'As'),
}
# Ion sizes of Kielland (1937), angstrom
KIEL = {'H+': 9.0, 'Li+': 6.0, 'Na+': 4.0, 'K+': 3.0, 'Mg+2': 8.0, 'Ca+2': 6.0, 'Sr+2': 5.0,
        'Ba+2': 5.0, 'Mn+2': 6.0, 'Fe+2': 6.0, 'Fe+3': 9.0, 'Al+3': 9.0, 'Cl-': 3.0,
        'Br-': 3.0, 'F-': 3.5, 'OH-': 3.5, 'HS-': 3.5, 'NO3-': 3.0, 'NO2-': 3.0,
        'NH4+': 2.5, 'HCO3-': 4.5, 'CO3-2': 4.5, 'SO4-2': 4.0, 'HPO4-2': 4.0,
        'H2PO4-': 4.5, 'PO4-3': 4.0,
        'Zn+2': 6.0, 'Cu+2': 6.0, 'Ni+2': 6.0, 'Cd+2': 5.0, 'Pb+2': 4.5, 'H2AsO4-': 4.5,
        'CdCl+': 4.0}
EST_AION = {'Mn+3': 9.0,   # by analogy with the other trivalent ions of the 9 A group
            'AsO4-3': 4.0, 'HAsO4-2': 4.0}   # by analogy with PO4-3 and HPO4-2
# Two-parameter (Truesdell-Jones) a, b as tabulated by Langmuir (1997)
TJ = {'Ca+2': (5.0, 0.165), 'Mg+2': (5.5, 0.20), 'Na+': (4.0, 0.075), 'K+': (3.5, 0.015),
      'Cl-': (3.5, 0.015), 'SO4-2': (5.0, -0.04), 'HCO3-': (5.4, 0.0), 'CO3-2': (5.4, 0.0)}

def M(k):
    r = Rx({k: 1}); r.label = MASTER[k][0]; return r

# ---- ligands and redox species (formation from masters) --------------------------
KW  = (-283.971, -0.05069842, 13323.0, 102.24447, -1119669.0)   # H2O = OH- + H+
K1  = (-356.3094, -0.06091964, 21834.37, 126.8339, -1684915.0)  # CO2 + H2O = HCO3- + H+
K2  = (-107.8871, -0.03252849, 5151.79, 38.92561, -563713.9)    # HCO3- = CO3-2 + H+
OH   = Rx({W: 1, H: -1}, an=KW)
HCO3 = Rx({C: 1, H: 1}, an=neg(K2))
CO2  = Rx({C: 1, H: 2, W: -1}, an=add(neg(K1), neg(K2)))
HSO4 = Rx({S: 1, H: 1}, an=(-56.889, 0.006473, 2307.9, 19.8858, 0))
HS   = Rx({S: 1, H: 9, E: 8, W: -4}, 33.65, -60.140)
HS.label = 'HS-'
H2S  = HS + Rx({H: 1}, 6.994, -5.30)
lk, dh = gibbs(-1089.15 + 1018.7, -1292.14 + 1277.4);  HPO4 = Rx({P: 1, H: 1}, lk, dh)
lk, dh = gibbs(-1130.28 + 1018.7, -1296.29 + 1277.4);  H2PO4 = Rx({P: 1, H: 2}, lk, dh)
lk, dh = gibbs(-1142.54 + 1018.7, -1288.34 + 1277.4);  H3PO4 = Rx({P: 1, H: 3}, lk, dh)
MBS72_B = (28.6059, 0.012078, 1573.21, -13.2258, 0)   # B(OH)3 + OH- = B(OH)4-
BOH4 = Rx({B: 1, W: 1, H: -1}, an=add(MBS72_B, KW))
H3SiO4 = Rx({Si: 1, H: -1}, an=(-302.3724, -0.050698, 15669.69, 108.18466, -1119669.0))
H2SiO4 = Rx({Si: 1, H: -2}, an=(-294.0184, -0.072650, 11204.49, 108.18466, -1119669.0))
FE3  = Rx({Fe: 1, E: -1}, -13.02, 9.680)
MN3  = Rx({Mn: 1, E: -1}, -1.51/0.0591597, 25.8)
# water: H2O(l) -285.830/-237.129; O2(aq) -11.7/16.4; H2(aq) -4.2/17.6 (dfH/dfG, kJ/mol)
lk, dh = gibbs(16.4 + 2*237.129, -11.7 + 2*285.830);   O2 = Rx({W: 2, H: -4, E: -4}, lk, dh)
lk, dh = gibbs(17.6, -4.2);                            H2 = Rx({H: 2, E: 2}, lk, dh)
# nitrogen: NO3- -205.0/-108.74; NO2- -104.6/-32.2; HNO2 -119.2/-50.6; NH4+ -132.51/-79.31; NH3 -80.29/-26.50
lk, dh = gibbs(-79.31 - 3*237.129 + 108.74, -132.51 - 3*285.830 + 205.0); NH4 = Rx({N: 1, H: 10, E: 8, W: -3}, lk, dh)
NH4.label = 'NH4+'
lk, dh = gibbs(-26.50 + 79.31, -80.29 + 132.51);       NH3 = NH4 + Rx({H: -1}, lk, dh)
lk, dh = gibbs(-32.2 - 237.129 + 108.74, -104.6 - 285.830 + 205.0); NO2 = Rx({N: 1, H: 2, E: 2, W: -1}, lk, dh)
NO2.label = 'NO2-'
lk, dh = gibbs(-50.6 + 32.2, -119.2 + 104.6);          HNO2 = NO2 + Rx({H: 1}, lk, dh)
HF   = Rx({F: 1, H: 1}, an=(-2.033, 0.012645, 429.01, 0, 0))

KW25 = ev(KW, 298.15)
def hyd(metal, n, lkstar, dh=None):
    """n H2O - n H+ on a metal reaction: *beta from the hydrolysis constant; without an enthalpy,
    the constant for association with OH- is held fixed, so the temperature function is
    n times that of the ion product of water."""
    own = Rx({W: n, H: -n}, lkstar, dh or 0.0)
    if dh is not None:
        return metal + own
    r = metal + n*OH + Rx({}, lkstar - n*KW25, 0.0)
    r.terms = metal.parts() + [(1.0, None, own)]
    return r

for _r, _l in ((OH, 'OH-'), (HCO3, 'HCO3-'), (HSO4, 'HSO4-'), (HS, 'HS-'), (HPO4, 'HPO4-2'),
               (H2PO4, 'H2PO4-'), (BOH4, 'B(OH)4-'), (H3SiO4, 'H3SiO4-'), (FE3, 'Fe+3'),
               (MN3, 'Mn+3'), (NH4, 'NH4+'), (NO2, 'NO2-'), (HF, 'HF')):
    _r.label = _l

# ---- the species ---------------------------------------------------------------
# (name, reaction, own-constant source, enthalpy source, note); sources are keys of REFS
# (a dagger on a key: the value is recalled from that source and could not be checked).
SP = []
def sp(name, rx, ks, hs='', note='', alk=None):
    SP.append(dict(name=name, rx=rx, ks=ks, hs=hs, note=note, alk=alk))
def free(was, why):
    """a species number left without a card: the species that held it was taken out (why), and the
    numbers of the species after it stay those that decks already use"""
    SP.append(dict(name=None, was=was, why=why))

X = Rx  # association constants with their own values
sp('OH-', OH, 'N90', 'N90', 'ion product of water, analytical')
sp('O2', O2, 'NBS82', 'NBS82', 'from formation data', alk=0)
sp('H2', H2, 'NBS82', 'NBS82', 'from formation data', alk=0)
sp('HCO3-', HCO3, 'N90', 'N90', 'analytical')
sp('CO2', CO2, 'N90', 'N90', 'CO2(aq) + H2CO3, analytical')
# One call a species, as the data file lists them.
sp('CaOH+', hyd(M(Ca), 1, -12.85), 'BM76', 'est')
sp('CaCO3', M(Ca) + M(C) + X({}, an=(-1228.732, -0.299440, 35512.75, 485.818, 0)), 'N90', 'N90', 'analytical')
sp('CaHCO3+', M(Ca) + HCO3 + X({}, an=(1209.120, 0.31294, -34765.05, -478.782, 0)), 'N90', 'N90', 'analytical')
sp('CaSO4', M(Ca) + M(S) + X({}, 2.30, 1.65), 'N90', 'N90')
sp('CaHSO4+', M(Ca) + HSO4 + X({}, 1.08, 0.0), 'unk', 'none')
sp('CaF+', M(Ca) + M(F) + X({}, 0.94, 4.12), 'N90', 'N90')
sp('CaPO4-', M(Ca) + M(P) + X({}, 6.459, 3.10), 'CMN68+', 'unk')
sp('CaHPO4', M(Ca) + HPO4 + X({}, 2.739, 3.3), 'CMN68+', 'unk')
sp('CaH2PO4+', M(Ca) + H2PO4 + X({}, 1.408, 3.4), 'CMN68+', 'unk')
sp('CaBOH4+', M(Ca) + BOH4 + X({}, 1.80, 0.0), 'R76+', 'none', 'CaB(OH)4+')
sp('CaH3SiO4', M(Ca) + H3SiO4 + X({}, 0.80, 0.0), 'SS74', 'none', 'CaH3SiO4+ (charge +1)')
sp('MgOH+', M(Mg) + X({W: 1, H: -1}, -11.44, 15.952), 'BM76', 'BM76+')
sp('Mg4OH4+4', hyd(4*M(Mg), 4, -39.71), 'BM76', 'est', 'Mg4(OH)4+4')
sp('MgCO3', M(Mg) + M(C) + X({}, an=(0.9910, 0.00667, 0, 0, 0)), 'N90', 'N90', 'analytical')
sp('MgHCO3+', M(Mg) + HCO3 + X({}, an=(-59.215, 0, 2537.455, 20.92298, 0)), 'N90', 'N90', 'analytical')
sp('MgSO4', M(Mg) + M(S) + X({}, 2.37, 4.55), 'N90', 'N90')
sp('MgF+', M(Mg) + M(F) + X({}, 1.82, 3.2), 'N90', 'N90')
sp('MgPO4-', M(Mg) + M(P) + X({}, 6.589, 3.10), 'unk', 'unk')
sp('MgHPO4', M(Mg) + HPO4 + X({}, 2.87, 3.3), 'unk', 'unk')
sp('MgH2PO4+', M(Mg) + H2PO4 + X({}, 1.513, 3.4), 'CH70+', 'unk')
sp('MgBOH4+', M(Mg) + BOH4 + X({}, 1.63, 0.0), 'R76+', 'none', 'MgB(OH)4+')
sp('MgH3SiO4', M(Mg) + H3SiO4 + X({}, 1.05, 0.0), 'SS74', 'none', 'MgH3SiO4+ (charge +1)')
sp('NaOH', hyd(M(Na), 1, -14.18), 'BM76', 'est')
sp('NaCO3-', M(Na) + M(C) + X({}, 1.27, 8.91), 'N90', 'N90')
sp('NaHCO3', M(Na) + HCO3 + X({}, -0.25, 0.0), 'N90', 'none')
sp('NaSO4-', M(Na) + M(S) + X({}, 0.70, 1.12), 'N90', 'N90')
sp('NaHPO4-', M(Na) + HPO4 + X({}, 0.29, 0.0), 'unk', 'none')
sp('NaF', M(Na) + M(F) + X({}, -0.24, 0.0), 'unk', 'none')
sp('KOH', hyd(M(K), 1, -14.46), 'BM76', 'est')
sp('KSO4-', M(K) + M(S) + X({}, 0.85, 2.25), 'N90', 'N90')
sp('KHPO4-', M(K) + HPO4 + X({}, 0.29, 0.0), 'unk', 'none')
sp('FeOH+', M(Fe) + X({W: 1, H: -1}, -9.5, 13.2), 'BM76', 'unk')
sp('Fe(OH)2', M(Fe) + X({W: 2, H: -2}, -20.6, 28.565), 'BM76', 'unk')
sp('Fe(OH)3-', M(Fe) + X({W: 3, H: -3}, -31.0, 30.3), 'BM76', 'unk')
sp('FeCl+', M(Fe) + M(Cl) + X({}, 0.14, 0.0), 'unk', 'none')
sp('FeSO4', M(Fe) + M(S) + X({}, 2.25, 3.23), 'N90', 'N90')
sp('FeHSO4+', M(Fe) + HSO4 + X({}, 1.08, 0.0), 'unk', 'none')
sp('FeHCO3+', M(Fe) + HCO3 + X({}, 2.0, 0.0), 'FC84+', 'none')
sp('FeCO3', M(Fe) + M(C) + X({}, 5.5, 0.0), 'BWS92', 'none')
sp('FeF+', M(Fe) + M(F) + X({}, 1.0, 0.0), 'unk', 'none')
sp('FeHPO4', M(Fe) + HPO4 + X({}, 3.6, 0.0), 'unk', 'none')
sp('FeH2PO4+', M(Fe) + H2PO4 + X({}, 2.7, 0.0), 'unk', 'none')
sp('Fe+3', FE3, 'N90', 'N90', 'Fe+2 = Fe+3 + e-')
sp('FeOH+2', FE3 + X({W: 1, H: -1}, -2.19, 10.4), 'BM76', 'N90+')
sp('Fe(OH)2+', FE3 + X({W: 2, H: -2}, -5.67, 17.1), 'BM76', 'N90+')
sp('Fe(OH)3', FE3 + X({W: 3, H: -3}, -14.30, 24.8), 'ST07', 'N90+')
sp('Fe(OH)4-', FE3 + X({W: 4, H: -4}, -21.6, 31.9), 'BM76', 'N90+')
sp('Fe2OH2+4', 2*FE3 + X({W: 2, H: -2}, -2.95, 13.5), 'BM76', 'N90+', 'Fe2(OH)2+4')
sp('Fe3OH4+5', 3*FE3 + X({W: 4, H: -4}, -6.3, 14.3), 'BM76', 'N90+', 'Fe3(OH)4+5')
sp('FeCl+2', FE3 + M(Cl) + X({}, 1.48, 5.6), 'unk', 'unk')
sp('FeCl2+', FE3 + 2*M(Cl) + X({}, 2.13, 0.0), 'unk', 'none')
sp('FeCl3', FE3 + 3*M(Cl) + X({}, 1.13, 0.0), 'unk', 'none')
sp('FeSO4+', FE3 + M(S) + X({}, 4.04, 3.91), 'N90', 'N90')
sp('Fe(SO4)2', FE3 + 2*M(S) + X({}, 5.38, 4.60), 'N90', 'N90', 'Fe(SO4)2- (charge -1)')
sp('FeHSO4+2', FE3 + HSO4 + X({}, 2.48, 0.0), 'unk', 'none')
sp('FeF+2', FE3 + M(F) + X({}, 6.2, 2.7), 'N90', 'N90')
sp('FeF2+', FE3 + 2*M(F) + X({}, 10.8, 4.8), 'N90', 'N90')
sp('FeF3', FE3 + 3*M(F) + X({}, 14.0, 5.4), 'N90', 'N90')
sp('FeHPO4+', FE3 + HPO4 + X({}, 9.35, 0.0), 'GGS63+', 'none')
sp('FeH3SiO4', FE3 + H3SiO4 + X({}, 9.94, 0.0), 'WS65+', 'none', 'FeH3SiO4+2 (charge +2)')
sp('MnOH+', M(Mn) + X({W: 1, H: -1}, -10.59, 14.4), 'BM76', 'unk')
sp('Mn(OH)3-', hyd(M(Mn), 3, -34.8), 'BM76', 'est')
sp('MnOH4-2', hyd(M(Mn), 4, -48.3), 'BM76', 'est', 'Mn(OH)4-2')
sp('Mn2OH+3', hyd(2*M(Mn), 1, -10.56), 'BM76', 'est', 'Mn2(OH)+3')
sp('Mn2OH3+', hyd(2*M(Mn), 3, -23.90), 'BM76', 'est', 'Mn2(OH)3+')
sp('MnCl+', M(Mn) + M(Cl) + X({}, 0.61, 0.0), 'unk', 'none')
sp('MnCl2', M(Mn) + 2*M(Cl) + X({}, 0.25, 0.0), 'unk', 'none')
sp('MnCl3-', M(Mn) + 3*M(Cl) + X({}, -0.31, 0.0), 'unk', 'none')
sp('MnSO4', M(Mn) + M(S) + X({}, 2.25, 3.37), 'unk', 'unk')
sp('MnHCO3+', M(Mn) + HCO3 + X({}, 1.95, 0.0), 'FC84+', 'none')
sp('MnF+', M(Mn) + M(F) + X({}, 0.84, 0.0), 'unk', 'none')
sp('Mn+3', MN3, 'LAT52', 'unk', 'Mn+2 = Mn+3 + e-, E0 = 1.51 V')
sp('AlOH+2', M(Al) + X({W: 1, H: -1}, an=(-38.253, 0, -656.27, 14.327, 0)), 'NM89', 'NM89', 'analytical')
sp('Al(OH)2+', M(Al) + X({W: 2, H: -2}, an=(88.500, 0, -9391.6, -27.121, 0)), 'NM89', 'NM89', 'analytical')
sp('Al(OH)3', M(Al) + X({W: 3, H: -3}, an=(226.374, 0, -18247.8, -73.597, 0)), 'NM89', 'NM89', 'analytical')
sp('Al(OH)4-', M(Al) + X({W: 4, H: -4}, an=(51.578, 0, -11168.9, -14.865, 0)), 'NM89', 'NM89', 'analytical')
sp('Al2OH2+4', hyd(2*M(Al), 2, -7.7), 'BM76', 'est', 'Al2(OH)2+4')
sp('Al3OH4+5', hyd(3*M(Al), 4, -13.94), 'BM76', 'est', 'Al3(OH)4+5')
sp('AlSO4+', M(Al) + M(S) + X({}, 3.5, 2.29), 'NM89', 'NM89')
sp('Al(SO4)2', M(Al) + 2*M(S) + X({}, 5.0, 3.11), 'NM89', 'NM89', 'Al(SO4)2- (charge -1)')
sp('AlHSO4+2', M(Al) + HSO4 + X({}, 0.46, 0.0), 'unk', 'none')
sp('AlF+2', M(Al) + M(F) + X({}, 7.0, 1.06), 'NM89', 'NM89')
sp('AlF2+', M(Al) + 2*M(F) + X({}, 12.7, 1.98), 'NM89', 'NM89')
sp('AlF3', M(Al) + 3*M(F) + X({}, 16.8, 2.16), 'NM89', 'NM89')
sp('AlF4-', M(Al) + 4*M(F) + X({}, 19.4, 2.20), 'NM89', 'NM89')
sp('AlF5-2', M(Al) + 5*M(F) + X({}, 20.6, 1.84), 'NM89', 'NM89')
sp('AlF6-3', M(Al) + 6*M(F) + X({}, 20.6, -1.67), 'NM89', 'NM89')
sp('BaOH+', hyd(M(Ba), 1, -13.47), 'BM76', 'est')
sp('BaCO3', M(Ba) + M(C) + X({}, an=(0.113, 0.008721, 0, 0, 0)), 'N90', 'N90', 'analytical')
sp('BaHCO3+', M(Ba) + HCO3 + X({}, an=(-3.0938, 0.013669, 0, 0, 0)), 'N90', 'N90', 'analytical')
sp('BaSO4', M(Ba) + M(S) + X({}, 2.7, 0.0), 'unk', 'none')
sp('SrOH+', hyd(M(Sr), 1, -13.29), 'BM76', 'est')
sp('SrCO3', M(Sr) + M(C) + X({}, an=(-1.019, 0.012826, 0, 0, 0)), 'N90', 'N90', 'analytical')
sp('SrHCO3+', M(Sr) + HCO3 + X({}, an=(-3.248, 0.014867, 0, 0, 0)), 'N90', 'N90', 'analytical')
sp('SrSO4', M(Sr) + M(S) + X({}, 1.86, 2.08), 'FRM90', 'unk')
sp('H3SiO4-', H3SiO4, 'N90', 'N90', 'analytical')
sp('H2SiO4-2', H2SiO4, 'N90', 'N90', 'analytical')
sp('HSO4-', HSO4, 'N90', 'N90', 'analytical')
sp('HS-', HS, 'N90', 'N90', 'SO4-2 + 9 H+ + 8 e- = HS- + 4 H2O', alk=1)
sp('H2S', H2S, 'N90', 'N90', 'HS- + H+ = H2S: 6.994, -5.30', alk=0)
sp('NH4+', NH4, 'NBS82', 'NBS82', 'from formation data', alk=0)
sp('NH3', NH3, 'NBS82', 'NBS82', 'NH4+ = NH3 + H+: from formation data', alk=1)
sp('NH4SO4-', NH4 + M(S) + X({}, 1.11, 0.0), 'unk', 'none', alk=0)
sp('NO2-', NO2, 'NBS82', 'NBS82', 'from formation data', alk=0)
sp('HNO2', HNO2, 'NBS82', 'NBS82', 'from formation data', alk=-1)
sp('HPO4-2', HPO4, 'NBS82', 'NBS82', 'from formation data')
sp('H2PO4-', H2PO4, 'NBS82', 'NBS82', 'from formation data')
sp('H3PO4', H3PO4, 'NBS82', 'NBS82', 'from formation data')
sp('HF', HF, 'N90', 'N90', 'analytical')
sp('HF2-', X({F: 2, H: 1}, 3.76, 4.55), 'N90+', 'N90+')
sp('B(OH)4-', BOH4, 'MBS72', 'MBS72', 'analytical')
sp('B2(OH)7-', 2*M(B) + X({W: 1, H: -1}, -9.36, 0.0), 'MBS72+', 'none')
sp('B3O3OH4-', 3*M(B) + X({W: -2, H: -1}, -7.03, 0.0), 'MBS72+', 'none', 'B3O3(OH)4-')
sp('LiOH', hyd(M(Li), 1, -13.64), 'BM76', 'est')
sp('LiSO4-', M(Li) + M(S) + X({}, 0.64, 0.0), 'unk', 'none')

# ---- trace metals and arsenic ---------------------------------------------------------
# Hydrolysis constants *beta (n H2O - n H+); without an enthalpy the temperature function is
# that of holding the association with OH- fixed (hyd).  Complexes without an enthalpy keep
# their 25 C constant.
sp('ZnOH+', hyd(M(Zn), 1, -8.96, 56.0*KJ), 'P13+', 'BM76+')
sp('Zn(OH)2', hyd(M(Zn), 2, -17.82), 'P13+', 'est')
sp('Zn(OH)3-', hyd(M(Zn), 3, -28.05), 'P13+', 'est')
sp('ZnOH4-2', hyd(M(Zn), 4, -40.41), 'P13+', 'est', 'Zn(OH)4-2')
sp('ZnCl+', M(Zn) + M(Cl) + X({}, 0.40, 0.0), 'P13+', 'none')
sp('ZnCl2', M(Zn) + 2*M(Cl) + X({}, 0.69, 0.0), 'P13+', 'none')
sp('ZnCl3-', M(Zn) + 3*M(Cl) + X({}, 0.5, 0.0), 'SM+', 'none')
sp('ZnCl4-2', M(Zn) + 4*M(Cl) + X({}, 0.2, 0.0), 'SM+', 'none')
sp('ZnSO4', M(Zn) + M(S) + X({}, 2.34, 6.0*KJ), 'P13+', 'P13+')
free('Zn(SO4)2-2', 'its constant (3.28) could not be traced to a source')
sp('ZnCO3', M(Zn) + M(C) + X({}, 4.75, 0.0), 'P13+', 'none')
sp('ZnHCO3+', M(Zn) + HCO3 + X({}, 1.40, 0.0), 'P13+', 'none')
CU1 = Rx({Cu: 1, E: 1}, 2.72, 6.9*KJ); CU1.label = 'Cu+'
sp('Cu+', CU1, 'NBS82+', 'NBS82+', 'Cu+2 + e- = Cu+, E0 = 0.161 V', alk=0)
sp('CuOH+', hyd(M(Cu), 1, -7.95), 'P07+', 'est')
sp('Cu(OH)2', hyd(M(Cu), 2, -16.2), 'P07+', 'est')
sp('Cu(OH)3-', hyd(M(Cu), 3, -26.60), 'P07+', 'est')
sp('CuOH4-2', hyd(M(Cu), 4, -39.74), 'P07+', 'est', 'Cu(OH)4-2')
sp('Cu2OH2+2', hyd(2*M(Cu), 2, -10.43), 'P07+', 'est', 'Cu2(OH)2+2')
sp('CuCl+', M(Cu) + M(Cl) + X({}, 0.83, 0.0), 'P07+', 'none')
sp('CuCl2', M(Cu) + 2*M(Cl) + X({}, 0.6, 0.0), 'P07+', 'none')
# the association enthalpies of CuSO4(aq) and CdSO4(aq), 1.22 and 1.08 kcal/mol, are those of the
# older compilations; their original source could not be named
sp('CuSO4', M(Cu) + M(S) + X({}, 2.35, 1.22), 'P07+', 'unk')
sp('CuCO3', M(Cu) + M(C) + X({}, 6.75, 0.0), 'P07+', 'none')
sp('CuCO32-2', M(Cu) + 2*M(C) + X({}, 10.3, 0.0), 'P07+', 'none', 'Cu(CO3)2-2')
sp('CuHCO3+', M(Cu) + HCO3 + X({}, 1.8, 0.0), 'BM85', 'none')
sp('PbOH+', hyd(M(Pb), 1, -7.46), 'P09+', 'est')
sp('Pb(OH)2', hyd(M(Pb), 2, -16.94), 'P09+', 'est')
sp('Pb(OH)3-', hyd(M(Pb), 3, -28.03), 'P09+', 'est')
sp('Pb2OH+3', hyd(2*M(Pb), 1, -6.36), 'BM76+', 'est', 'Pb2(OH)+3')
sp('Pb3OH4+2', hyd(3*M(Pb), 4, -23.0), 'P09+', 'est', 'Pb3(OH)4+2')
sp('Pb4OH4+4', hyd(4*M(Pb), 4, -20.6), 'P09+', 'est', 'Pb4(OH)4+4')
# lead chloride: 25 C constants of Millero & Byrne (1984); enthalpies from the temperature
# derivative of the functions of Luo & Millero (2007)
LMPB = {1: (44.82, 0.031, 0, -21.21, 0), 2: (61.42, 0.046, 0, -29.51, 0), 3: (107.97, 0.071, 0, -51.46, 0)}
sp('PbCl+', M(Pb) + M(Cl) + X({}, 1.48, dhof(LMPB[1])), 'MB84', 'LM07')
sp('PbCl2', M(Pb) + 2*M(Cl) + X({}, 2.03, dhof(LMPB[2])), 'MB84', 'LM07')
sp('PbCl3-', M(Pb) + 3*M(Cl) + X({}, 1.86, dhof(LMPB[3])), 'MB84', 'LM07')
sp('PbSO4', M(Pb) + M(S) + X({}, 2.82, 0.0), 'P09+', 'none')
sp('PbCO3', M(Pb) + M(C) + X({}, 6.79, 0.0), 'EB11', 'none')
sp('PbCO32-2', M(Pb) + 2*M(C) + X({}, 10.41, 0.0), 'EB11', 'none', 'Pb(CO3)2-2')
free('PbHCO3+', 'no source gives its constant; the evaluation of the lead carbonate system [P09] names only PbCO3(aq) and Pb(CO3)2-2')
sp('CdOH+', hyd(M(Cd), 1, -10.08, 13.1), 'BM76+', 'BM76+')
sp('Cd(OH)2', hyd(M(Cd), 2, -20.35), 'BM76+', 'est')
sp('Cd(OH)3-', hyd(M(Cd), 3, -33.3), 'BM76+', 'est')
sp('CdOH4-2', hyd(M(Cd), 4, -47.35), 'BM76+', 'est', 'Cd(OH)4-2')
sp('Cd2OH+3', hyd(2*M(Cd), 1, -9.39), 'BM76+', 'est', 'Cd2(OH)+3')
sp('CdCl+', M(Cd) + M(Cl) + X({}, 1.98, 0.0), 'P11+', 'none')
sp('CdCl2', M(Cd) + 2*M(Cl) + X({}, 2.6, 0.0), 'P11+', 'none')
sp('CdCl3-', M(Cd) + 3*M(Cl) + X({}, 2.4, 0.0), 'P11+', 'none')
sp('CdSO4', M(Cd) + M(S) + X({}, 2.37, 1.08), 'P11+', 'unk')
sp('CdCO3', M(Cd) + M(C) + X({}, 3.0, 0.0), 'S93', 'none')
sp('CdHCO3+', M(Cd) + HCO3 + X({}, 1.5, 0.0), 'S93', 'none')
sp('CdCO32-2', M(Cd) + 2*M(C) + X({}, 6.4, 0.0), 'S93', 'none', 'Cd(CO3)2-2')
sp('NiOH+', hyd(M(Ni), 1, -9.54), 'NEA05+', 'est')
sp('Ni(OH)2', hyd(M(Ni), 2, -19.0), 'BM76+', 'est')
sp('Ni4OH4+4', hyd(4*M(Ni), 4, -27.5), 'NEA05+', 'est', 'Ni4(OH)4+4')
sp('NiCl+', M(Ni) + M(Cl) + X({}, 0.08, 0.0), 'NEA05+', 'none')
sp('NiSO4', M(Ni) + M(S) + X({}, 2.35, 6.0*KJ), 'NEA05+', 'NEA05+')
sp('NiCO3', M(Ni) + M(C) + X({}, 4.2, 0.0), 'NEA05+', 'none')
# arsenic: As(V) as AsO4-3; acid constants of Nordstrom & Archer (2003), enthalpies from formation
# data of [NBS82]; As(III) through H3AsO4 + 2 H+ + 2 e- = H3AsO3 + H2O (E0 = 0.560 V)
HASO4 = Rx({As: 1, H: 1}, 11.81, -18.2*KJ); HASO4.label = 'HAsO4-2'
H2ASO4 = Rx({As: 1, H: 2}, 18.80, -21.4*KJ); H2ASO4.label = 'H2AsO4-'
H3ASO4 = H2ASO4 + Rx({H: 1}, 2.30, 7.06*KJ); H3ASO4.label = 'H3AsO4'
H3ASO3 = H3ASO4 + Rx({H: 2, E: 2, W: -1}, 18.93, -125.5*KJ); H3ASO3.label = 'H3AsO3'
sp('HAsO4-2', HASO4, 'NA03', 'NBS82+')
sp('H2AsO4-', H2ASO4, 'NA03', 'NBS82+')
sp('H3AsO4', H3ASO4, 'NA03', 'NBS82+', 'H2AsO4- + H+ = H3AsO4: 2.30')
sp('H3AsO3', H3ASO3, 'BPJ85+', 'NBS82+', 'H3AsO4 + 2 H+ + 2 e- = H3AsO3 + H2O, E0 = 0.560 V', alk=0)
sp('H2AsO3-', H3ASO3 + Rx({H: -1}, -9.17, 27.4*KJ), 'NA03', 'NBS82+', 'H3AsO3 = H2AsO3- + H+: -9.17', alk=1)
# The second acid step has no published enthalpy: H2AsO3- + OH- = HAsO3-2 + H2O is held at its 25 C
# constant, as for the hydrolysis constants without one, so that the step takes the temperature
# function of the ion product of water (endothermic, as the first step)
def _has03():
    step = Rx({H: -1}, -9.17, 27.4*KJ)
    r = H3ASO3 + step + OH + Rx({W: -1}, -23.27 - step.lk - KW25, 0.0)
    r.terms = H3ASO3.parts() + [(1.0, None, Rx({H: -2}, -23.27, 0.0))]
    return r
sp('HAsO3-2', _has03(), 'NA03', 'est', 'H3AsO3 = HAsO3-2 + 2 H+: -23.27', alk=2)
sp('FeH2AsO4', FE3 + H2ASO4 + X({}, 4.04, 0.0), 'LMR06+', 'none', 'FeH2AsO4+2 (charge +2)')
sp('FeHAsO4+', FE3 + HASO4 + X({}, 9.86, 0.0), 'LMR06+', 'none')
sp('FeAsO4', FE3 + M(As) + X({}, 18.9, 0.0), 'LMR06+', 'none')

# ---- LOOK MIN minerals (dissolution, species names; gas phases give log P) ----------
MN = []
def mn(name, comps, lk=None, dh=None, an=None, ks='', hs='', full='', note=''):
    MN.append(dict(name=name, comps=comps, lk=lk, dh=dh, an=an, ks=ks, hs=hs, full=full, note=note))
lkH, dhH = gibbs(-261.905 - 131.228 + 384.138, -240.12 - 167.159 + 411.153)
lkS, dhS = gibbs(-283.27 - 131.228 + 409.14, -252.38 - 167.159 + 436.747)
lkMi, dhMi = gibbs(2*-261.905 - 744.53 + 10*-237.129 + 3646.85, 2*-240.12 - 909.27 + 10*-285.830 + 4327.26)
lkBr, dhBr = gibbs(-454.8 + 2*-237.129 + 833.51, -466.85 + 2*-285.830 + 924.54)
lkPy, dhPy = gibbs(-228.1 + 2*-237.129 + 465.14, -220.75 + 2*-285.830 + 520.03)
lkO2g, dhO2g = gibbs(16.4, -11.7)
lkH2g, dhH2g = gibbs(17.6, -4.2)
lkH2Sg, dhH2Sg = gibbs(-27.83 + 33.56, -39.7 + 20.63)
mn('Calcite',  [('Ca+2', 1), ('CO3-2', 1)], an=(-171.9065, -0.077993, 2839.319, 71.595, 0), ks='N90', full='CaCO3')
mn('Aragonit', [('Ca+2', 1), ('CO3-2', 1)], an=(-171.9773, -0.077993, 2903.293, 71.595, 0), ks='N90', full='aragonite CaCO3')
mn('Dolomite', [('Ca+2', 1), ('Mg+2', 1), ('CO3-2', 2)], -17.09, -9.436, ks='N90', hs='N90', full='CaMg(CO3)2, ordered')
mn('Siderite', [('Fe+2', 1), ('CO3-2', 1)], -10.89, -2.48, ks='N90+', hs='N90+', full='FeCO3')
mn('Rhodochr', [('Mn+2', 1), ('CO3-2', 1)], -10.58, -1.43, ks='J02+', hs='unk', full='rhodochrosite MnCO3')
mn('Strontia', [('Sr+2', 1), ('CO3-2', 1)], an=(155.0305, 0, -7239.594, -56.58638, 0), ks='N90', full='strontianite SrCO3')
mn('Witherit', [('Ba+2', 1), ('CO3-2', 1)], an=(607.642, 0.121098, -20011.25, -236.4948, 0), ks='N90', full='witherite BaCO3')
mn('Magnesit', [('Mg+2', 1), ('CO3-2', 1)], -8.029, -6.169, ks='unk', hs='unk', full='magnesite MgCO3')
mn('Gypsum',   [('Ca+2', 1), ('SO4-2', 1), ('H2O', 2)], an=(68.2401, 0, -3221.51, -25.0627, 0), ks='N90', full='CaSO4:2H2O')
mn('Anhydrit', [('Ca+2', 1), ('SO4-2', 1)], an=(197.52, 0, -8669.8, -69.835, 0), ks='N90', full='anhydrite CaSO4')
mn('Celestit', [('Sr+2', 1), ('SO4-2', 1)], an=(-14805.9622, -2.4660924, 756968.533, 5436.3588, -40553604.0), ks='RA87', full='celestite SrSO4')
mn('Barite',   [('Ba+2', 1), ('SO4-2', 1)], an=(136.035, 0, -7680.41, -48.595, 0), ks='N90', full='BaSO4')
mn('Halite',   [('Na+', 1), ('Cl-', 1)], lkH, dhH, ks='NBS82', hs='NBS82', full='NaCl')
mn('Sylvite',  [('K+', 1), ('Cl-', 1)], lkS, dhS, ks='NBS82', hs='NBS82', full='KCl')
mn('Fluorite', [('Ca+2', 1), ('F-', 2)], an=(66.348, 0, -4298.2, -25.271, 0), ks='N90', full='CaF2')
mn('Mirabili', [('Na+', 2), ('SO4-2', 1), ('H2O', 10)], lkMi, dhMi, ks='NBS82', hs='NBS82', full='mirabilite Na2SO4:10H2O')
mn('Quartz',   [('H4SiO4', 1), ('H2O', -2)], an=(-0.0254, 0, -1107.12, 0, 0), ks='RI97+', full='SiO2')
mn('Chalcedy', [('H4SiO4', 1), ('H2O', -2)], an=(-0.09, 0, -1032.0, 0, 0), ks='F77', full='chalcedony SiO2')
mn('SiO2(a)',  [('H4SiO4', 1), ('H2O', -2)], an=(-0.26, 0, -731.0, 0, 0), ks='F77', full='amorphous silica')
mn('Gibbsite', [('Al+3', 1), ('H2O', 3), ('H+', -3)], 8.11, -22.8, ks='NM89', hs='NM89', full='Al(OH)3')
mn('Al(OH)3a', [('Al+3', 1), ('H2O', 3), ('H+', -3)], 10.8, -26.5, ks='N90+', hs='N90+', full='amorphous Al(OH)3')
mn('Kaolinit', [('Al+3', 2), ('H4SiO4', 2), ('H2O', 1), ('H+', -6)], 7.435, -35.3, ks='N90', hs='N90', full='kaolinite Al2Si2O5(OH)4')
mn('Fe(OH)3a', [('Fe+3', 1), ('H2O', 3), ('H+', -3)], 4.891, 0.0, ks='N90+', hs='none', full='ferrihydrite, amorphous Fe(OH)3')
mn('Goethite', [('Fe+3', 1), ('H2O', 2), ('H+', -3)], -1.0, -14.48, ks='unk', hs='unk', full='FeOOH')
mn('Hematite', [('Fe+3', 2), ('H2O', 3), ('H+', -6)], -4.008, -30.845, ks='unk', hs='unk', full='Fe2O3')
mn('Pyrolusi', [('Mn+2', 1), ('H2O', 2), ('H+', -4), ('e-', -2)], lkPy, dhPy, ks='NBS82', hs='NBS82', full='pyrolusite MnO2')
mn('Brucite',  [('Mg+2', 1), ('H2O', 2), ('H+', -2)], lkBr, dhBr, ks='NBS82', hs='NBS82', full='Mg(OH)2')
mn('HydrxApa', [('Ca+2', 5), ('PO4-3', 3), ('H2O', 1), ('H+', -1)], an=add((-58.5, 0, 0, 0, 0), neg(KW)), ks='MGB77+', full='hydroxyapatite Ca5(PO4)3OH')
mn('FluorApa', [('Ca+2', 5), ('PO4-3', 3), ('F-', 1)], -59.6, 0.0, ks='unk', hs='none', full='fluorapatite Ca5(PO4)3F')
mn('Vivianit', [('Fe+2', 3), ('PO4-3', 2), ('H2O', 8)], -36.0, 0.0, ks='NR72a+', hs='none', full='vivianite Fe3(PO4)2:8H2O')
mn('Strengit', [('Fe+3', 1), ('PO4-3', 1), ('H2O', 2)], -26.4, 0.0, ks='NR72b+', hs='none', full='strengite FePO4:2H2O')
mn('FeS(ppt)', [('Fe+2', 1), ('HS-', 1), ('H+', -1)], -3.915, 0.0, ks='unk', hs='none', full='precipitated FeS')
mn('Mackinaw', [('Fe+2', 1), ('HS-', 1), ('H+', -1)], -3.9, 0.0, ks='BWB00', hs='none', full='mackinawite FeS')
mn('CO2(g)',   [('CO2', 1)], an=(108.3865, 0.01985076, -6919.53, -40.45154, 669365.0), ks='N90', full='log P(CO2), atm')
mn('O2(g)',    [('O2', 1)], lkO2g, dhO2g, ks='NBS82', hs='NBS82', full='log P(O2), atm')
mn('H2(g)',    [('H2', 1)], lkH2g, dhH2g, ks='NBS82', hs='NBS82', full='log P(H2), atm')
mn('H2S(g)',   [('H2S', 1)], lkH2Sg, dhH2Sg, ks='NBS82', hs='NBS82', full='log P(H2S), atm')

# ---- minerals of metal-bearing and mine waters --------------------------------------------
# CO2(g) + H2O = CO3-2 + 2 H+ from the file's own functions, for constants written with CO2(g)
CO2G_AN = (108.3865, 0.01985076, -6919.53, -40.45154, 669365.0)
LK_CO2G_CO3 = ev(CO2G_AN, 298.15) - CO2.lk   # about -18.15
def dfh(dH_kJ): return dH_kJ*KJ
mn('Smithson', [('Zn+2', 1), ('CO3-2', 1)], 7.25 + LK_CO2G_CO3, dfh(-12.1), ks='PKG00', hs='PKG00', full='smithsonite ZnCO3')
# Enthalpies by additivity where no calorimetric value was found: hydrozincite as 2 ZnCO3 + 3 e-Zn(OH)2
# (smithsonite's -12.1 kJ, and e-Zn(OH)2 + 2 H+ = Zn+2 + 2 H2O from dfH -643 kJ with the ion data of
# the NBS tables); hydrocerussite as 2 PbCO3 + PbO + H2O (cerussite's +20.3 kJ and red PbO's -68.5 kJ)
DH_EZNOH2 = -153.89 + 2*-285.830 + 643.0
DH_HYDROZIN = 2*-12.1 + 3*DH_EZNOH2                 # about -272 kJ
DH_HYDROCER = 2*20.3 + -68.5                        # about -28 kJ
mn('Hydrozin', [('Zn+2', 5), ('CO3-2', 2), ('H2O', 6), ('H+', -6)], 5*9.199 + 2*LK_CO2G_CO3, dfh(DH_HYDROZIN), ks='SRG69', hs='NBS82+', full='hydrozincite Zn5(OH)6(CO3)2')
mn('Zincite',  [('Zn+2', 1), ('H2O', 1), ('H+', -2)], 11.12, dfh(-91.4), ks='P13+', hs='NBS82+', full='zincite ZnO')
mn('Sphaleri', [('Zn+2', 1), ('HS-', 1), ('H+', -1)], -11.62, dfh(34.5), ks='NBS82+', hs='NBS82+', full='sphalerite ZnS')
mn('Tenorite', [('Cu+2', 1), ('H2O', 1), ('H+', -2)], 7.64, dfh(-63.8), ks='P07+', hs='NBS82+', full='tenorite CuO')
mn('Malachit', [('Cu+2', 2), ('CO3-2', 1), ('H2O', 2), ('H+', -2)], 2*6.34 + LK_CO2G_CO3, dfh(-52.2), ks='PG02', hs='PG02', full='malachite Cu2(OH)2CO3')
mn('Azurite',  [('Cu+2', 3), ('CO3-2', 2), ('H2O', 2), ('H+', -2)], 3*6.30 + 2*LK_CO2G_CO3, dfh(-56.5), ks='PG02', hs='PG02', full='azurite Cu3(OH)2(CO3)2')
mn('Cerussit', [('Pb+2', 1), ('CO3-2', 1)], -13.27, dfh(20.3), ks='TL84', hs='NBS82+', full='cerussite PbCO3')
mn('Anglesit', [('Pb+2', 1), ('SO4-2', 1)], -7.74, dfh(9.0), ks='NBS82+', hs='NBS82+', full='anglesite PbSO4')
mn('Hydrocer', [('Pb+2', 3), ('CO3-2', 2), ('H2O', 2), ('H+', -2)], -16.93, dfh(DH_HYDROCER), ks='M98', hs='NBS82+', full='hydrocerussite Pb3(CO3)2(OH)2')
mn('Galena',   [('Pb+2', 1), ('HS-', 1), ('H+', -1)], -15.13, dfh(81.1), ks='NBS82+', hs='NBS82+', full='galena PbS')
mn('Otavite',  [('Cd+2', 1), ('CO3-2', 1)], -12.10, dfh(-1.1), ks='S93', hs='S93', full='otavite CdCO3')
mn('Cd(OH)2b',  [('Cd+2', 1), ('H2O', 2), ('H+', -2)], 13.65, dfh(-86.9), ks='BM76+', hs='NBS82+', full='beta-Cd(OH)2')
mn('Theophra',  [('Ni+2', 1), ('H2O', 2), ('H+', -2)], 11.02, dfh(-82.1), ks='NEA05+', hs='ORNL+', full='theophrastite beta-Ni(OH)2')
mn('Scorodit', [('Fe+3', 1), ('AsO4-3', 1), ('H2O', 2)], -25.83, 0.0, ks='LMR06', hs='none', full='scorodite FeAsO4:2H2O')
mn('FeAsO4am', [('Fe+3', 1), ('AsO4-3', 1), ('H2O', 2)], -23.0, 0.0, ks='LMR06', hs='none', full='amorphous ferric arsenate FeAsO4:xH2O')
mn('Arsenoli', [('H3AsO3', 2), ('H2O', -3)], -1.38, dfh(30.5), ks='NA03', hs='NBS82+', full='arsenolite As2O3')
mn('Jarosite', [('K+', 1), ('Fe+3', 3), ('SO4-2', 2), ('H2O', 6), ('H+', -6)], -11.0, dfh(-45.0), ks='BP96', hs='BP96', full='jarosite-K KFe3(SO4)2(OH)6')
mn('Alunite',  [('K+', 1), ('Al+3', 3), ('SO4-2', 2), ('H2O', 6), ('H+', -6)], -85.4 - 6*KW25, -50.25, ks='N82', hs='N90+', full='alunite KAl3(SO4)2(OH)6')
mn('Schwertm', [('Fe+3', 8), ('SO4-2', 1), ('H2O', 14), ('H+', -22)], 18.0, 0.0, ks='B96+', hs='none', full='schwertmannite Fe8O8(OH)6SO4 (apparent; see the note)')
# acid sulfate minerals: melanterite of the FeSO4-H2SO4-H2O study of [RB87]; jurbanite and basaluminite
# of [N82], whose log Ksp are written with OH- (-17.8 and -117.7)
mn('Melanter', [('Fe+2', 1), ('SO4-2', 1), ('H2O', 7)], -2.21, 0.0, ks='RB87+', hs='none', full='melanterite FeSO4:7H2O')
mn('Jurbanit', [('Al+3', 1), ('SO4-2', 1), ('H2O', 6), ('H+', -1)], -17.8 - KW25, 0.0, ks='N82', hs='none', full='jurbanite AlOHSO4:5H2O')
mn('Basalumi', [('Al+3', 4), ('SO4-2', 1), ('H2O', 15), ('H+', -10)], -117.7 - 10*KW25, 0.0, ks='N82', hs='none', full='basaluminite Al4(SO4)(OH)10:5H2O (metastable)')
mn('Pyrite',   [('Fe+2', 1), ('HS-', 2), ('H+', -2), ('e-', -2)], -18.46, dfh(47.2), ks='RH95+', hs='RH95+', full='pyrite FeS2')

# The full name of each mineral whose name the data files cut to the eight columns of a card,
# or write in a short form (the tools show it in tables and figures; the report keeps the card's
# name).  A mineral not named here is shown by its card name.
FULL_NAME = {
    'Aragonit': 'Aragonite', 'Rhodochr': 'Rhodochrosite', 'Strontia': 'Strontianite',
    'Witherit': 'Witherite', 'Magnesit': 'Magnesite', 'Anhydrit': 'Anhydrite',
    'Celestit': 'Celestite', 'Mirabili': 'Mirabilite', 'Chalcedy': 'Chalcedony',
    'SiO2(a)': 'SiO2(am)', 'Al(OH)3a': 'Al(OH)3(am)', 'Kaolinit': 'Kaolinite',
    'Fe(OH)3a': 'Fe(OH)3(am)', 'Pyrolusi': 'Pyrolusite', 'HydrxApa': 'Hydroxyapatite',
    'FluorApa': 'Fluorapatite', 'Vivianit': 'Vivianite', 'Strengit': 'Strengite',
    'Mackinaw': 'Mackinawite', 'Smithson': 'Smithsonite', 'Hydrozin': 'Hydrozincite',
    'Sphaleri': 'Sphalerite', 'Malachit': 'Malachite', 'Cerussit': 'Cerussite',
    'Anglesit': 'Anglesite', 'Hydrocer': 'Hydrocerussite', 'Cd(OH)2b': 'beta-Cd(OH)2',
    'Theophra': 'Theophrastite', 'Scorodit': 'Scorodite', 'FeAsO4am': 'FeAsO4(am)',
    'Arsenoli': 'Arsenolite', 'Schwertm': 'Schwertmannite', 'Melanter': 'Melanterite',
    'Jurbanit': 'Jurbanite', 'Basalumi': 'Basaluminite',
}

# The LOOK MIN list of each data file, in report order
NATURAL = ['Calcite', 'Aragonit', 'Dolomite', 'Siderite', 'Rhodochr', 'Strontia', 'Witherit', 'Magnesit',
           'Gypsum', 'Anhydrit', 'Celestit', 'Barite', 'Halite', 'Sylvite', 'Fluorite', 'Mirabili',
           'Quartz', 'Chalcedy', 'SiO2(a)', 'Gibbsite', 'Al(OH)3a', 'Kaolinit', 'Fe(OH)3a', 'Goethite',
           'Hematite', 'Pyrolusi', 'Brucite', 'HydrxApa', 'FluorApa', 'Vivianit', 'Strengit', 'FeS(ppt)',
           'Mackinaw', 'CO2(g)', 'O2(g)', 'H2(g)', 'H2S(g)']
MINE = ['Calcite', 'Dolomite', 'Siderite', 'Rhodochr', 'Gypsum', 'Barite', 'Fluorite',
        'Quartz', 'SiO2(a)', 'Gibbsite', 'Al(OH)3a', 'Kaolinit', 'Alunite', 'Jurbanit', 'Basalumi',
        'Fe(OH)3a', 'Goethite', 'Jarosite', 'Schwertm', 'Melanter', 'Scorodit', 'FeAsO4am', 'Arsenoli', 'Mackinaw',
        'Pyrite', 'Smithson', 'Hydrozin', 'Zincite', 'Sphaleri', 'Tenorite', 'Malachit',
        'Cerussit', 'Anglesit', 'Hydrocer', 'Galena', 'Otavite', 'Cd(OH)2b', 'Theophra', 'CO2(g)']

SUMS = [
  ('DIC', ['CO3-2', 'HCO3-', 'CO2', 'CaCO3', 'CaHCO3+', 'MgCO3', 'MgHCO3+', 'NaCO3-', 'NaHCO3',
           'FeHCO3+', 'FeCO3', 'MnHCO3+', 'BaCO3', 'BaHCO3+', 'SrCO3', 'SrHCO3+']),
  ('Fe(II)', ['Fe+2', 'FeOH+', 'Fe(OH)2', 'Fe(OH)3-', 'FeCl+', 'FeSO4', 'FeHSO4+', 'FeHCO3+',
              'FeCO3', 'FeF+', 'FeHPO4', 'FeH2PO4+']),
  ('Fe(III)', ['Fe+3', 'FeOH+2', 'Fe(OH)2+', 'Fe(OH)3', 'Fe(OH)4-', 'Fe2OH2+4', 'Fe2OH2+4',
               'Fe3OH4+5', 'Fe3OH4+5', 'Fe3OH4+5', 'FeCl+2', 'FeCl2+', 'FeCl3', 'FeSO4+',
               'Fe(SO4)2', 'FeHSO4+2', 'FeF+2', 'FeF2+', 'FeF3', 'FeHPO4+', 'FeH3SiO4']),
  ('S(-II)', ['HS-', 'H2S']),
  ('N(-III)', ['NH4+', 'NH3', 'NH4SO4-']),
  ('Ca-cplx', ['CaOH+', 'CaCO3', 'CaHCO3+', 'CaSO4', 'CaHSO4+', 'CaF+', 'CaPO4-', 'CaHPO4',
               'CaH2PO4+', 'CaBOH4+', 'CaH3SiO4']),
  ('Al-OH', ['AlOH+2', 'Al(OH)2+', 'Al(OH)3', 'Al(OH)4-', 'Al2OH2+4', 'Al2OH2+4', 'Al3OH4+5',
             'Al3OH4+5', 'Al3OH4+5']),
  ('Al-F', ['AlF+2', 'AlF2+', 'AlF3', 'AlF4-', 'AlF5-2', 'AlF6-3']),
]
# the mine-water file adds the two oxidation states of arsenic
SUMS_MINE = SUMS + [
  ('As(V)', ['AsO4-3', 'HAsO4-2', 'H2AsO4-', 'H3AsO4', 'FeH2AsO4', 'FeHAsO4+', 'FeAsO4']),
  ('As(III)', ['H3AsO3', 'H2AsO3-', 'HAsO3-2']),
]

def fmtc(c):
    return '' if abs(c - 1) < 1e-9 else (f"{c:g} ")
def published(s):
    """the reaction whose constant the entry takes from its source, and that constant"""
    rx = s['rx']
    terms = rx.terms
    owns = [o for c, l, o in terms if o is not None]
    left = [(c, l) for c, l, o in terms if l is not None]
    own = owns[0] if len(owns) == 1 else None
    if own is None:
        return None
    right = []
    for k, c in sorted(own.comps.items(), key=lambda kv: -kv[0]):
        nm = MASTER[k][0]
        (left if c > 0 else right).append((abs(c), nm))
    txt = ' + '.join(fmtc(c) + l for c, l in left) + ' = ' + ' + '.join(
        [s['name'] if not s.get('full') else s['full']] + [fmtc(c) + l for c, l in right])
    return txt, own
