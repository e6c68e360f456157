# Writes the two fixture files the LZH tests regenerate in C++.
x = 12345
def lcg():
    global x
    x = (x * 1103515245 + 12345) & 0xFFFFFFFF
    return (x >> 16) & 0xFF
b = bytearray()
for i in range(12000):
    b.append(lcg() if i % 3000 < 1500 else b[i - 1500])
open("bin.dat", "wb").write(b)
t = "".join("Line %05d: visit %d\n" % (i, i * 7 % 13) for i in range(500))
open("text.txt", "w").write(t)
