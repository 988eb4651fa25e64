from fractions import Fraction as Fr
import math, struct
def f32(x): return struct.unpack('f',struct.pack('f',x))[0]
def basis(T): return [1.0, T, 1.0/T, T*T, 1.0/(T*T)]
def lsq(fun, tmin=0.0, tmax=100.0, n=201):
    # exact normal equations over sample points in program temperature T = t + 273.16
    rows=[]; ys=[]
    for i in range(n):
        t = tmin + (tmax-tmin)*i/(n-1)
        T = t + 273.16
        rows.append([Fr(v) for v in basis(T)]); ys.append(Fr(fun(t)))
    m=5
    A=[[sum(r[i]*r[j] for r in rows) for j in range(m)] for i in range(m)]
    b=[sum(r[i]*y for r,y in zip(rows,ys)) for i in range(m)]
    # gaussian elimination exact
    for k in range(m):
        p=max(range(k,m),key=lambda i:abs(A[i][k])); A[k],A[p]=A[p],A[k]; b[k],b[p]=b[p],b[k]
        for i in range(k+1,m):
            f=A[i][k]/A[k][k]
            for j in range(k,m): A[i][j]-=f*A[k][j]
            b[i]-=f*b[k]
    x=[Fr(0)]*m
    for i in reversed(range(m)):
        x[i]=(b[i]-sum(A[i][j]*x[j] for j in range(i+1,m)))/A[i][i]
    return [float(v) for v in x]
def prog_eval(a, tc):
    # as the program: coefficients held as 4-byte reals, TK = TC + 273.16 in 4-byte, arithmetic in 8-byte
    A=[f32(v) for v in a]; T=f32(f32(tc)+f32(273.16))
    return (A[3]*T + A[1])*T + A[0] + (A[4]/T + A[2])/T

def fnum(x, w=12):
    """Best decimal text of x that fits in w - 1 columns, always with a point, right-justified
    in w columns so that neighbouring fields stay apart."""
    w0 = w; w = w - 1
    best = None
    for d in range(w, -1, -1):
        s = f"{x:.{d}f}"
        if len(s) <= w and '.' in s:
            best = s; break
    for d in range(w, 0, -1):
        s = f"{x:.{d}E}"
        if len(s) <= w:
            if best is None or sig(s) > sig(best): best = s
            break
    return best.rjust(w0)
def sig(s):
    m = s.split('E')[0].replace('-', '').replace('.', '').lstrip('0')
    return len(m)
