#!/usr/bin/env python3
"""Writes the seeds of fuzz_shadow_bsp: seeded box scenes over a floor with a light above,
beside and inside them, plus a few degenerate cases (12 light floats, then 9 floats a triangle)."""
import math
import os
import random
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fuzz_seeds")


def look_at(position, target):
    z = [t - p for t, p in zip(target, position)]
    n = math.sqrt(sum(c * c for c in z)); z = [c / n for c in z]
    hint = (0, 0, 1) if abs(z[1]) > 0.9 else (0, 1, 0)
    x = [hint[1] * z[2] - hint[2] * z[1], hint[2] * z[0] - hint[0] * z[2], hint[0] * z[1] - hint[1] * z[0]]
    n = math.sqrt(sum(c * c for c in x)); x = [c / n for c in x]
    y = [z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]]
    return x + y + z + list(position)


def box(rng):
    cx, cy, cz = rng.uniform(-40, 40), rng.uniform(5, 30), rng.uniform(-40, 40)
    sx, sy, sz = rng.uniform(2, 10), rng.uniform(2, 10), rng.uniform(2, 10)
    corner = [(cx + (sx if i & 1 else -sx), cy + (sy if i & 2 else -sy), cz + (sz if i & 4 else -sz)) for i in range(8)]
    tris = []
    for bit in range(3):
        for value in range(2):
            f = [i for i in range(8) if (i >> bit) & 1 == value]
            tris += [(corner[f[0]], corner[f[1]], corner[f[3]]), (corner[f[0]], corner[f[3]], corner[f[2]])]
    return tris


def write(name, light, triangles):
    with open(os.path.join(HERE, name), "wb") as out:
        out.write(struct.pack("<12f", *light))
        for tri in triangles:
            out.write(struct.pack("<9f", *[c for v in tri for c in v]))


os.makedirs(HERE, exist_ok=True)
floor = [((-60, 0, -60), (-60, 0, 60), (60, 0, 60)), ((-60, 0, -60), (60, 0, 60), (60, 0, -60))]
lights = {"above": look_at((12, 96, -6), (0, 0, 0)), "beside": look_at((-108, 30, 18), (0, 5, 0)),
          "inside": look_at((6, 20, 0), (60, 2, 24))}
for seed in (1, 2):
    rng = random.Random(seed)
    scene = floor + [t for _ in range(5) for t in box(rng)]
    for name, light in lights.items():
        write(f"boxes{seed}_{name}", light, scene)
write("degenerate", lights["above"], [((0, 0, 0), (1, 1, 1), (2, 2, 2)), ((0, 5, 0), (0, 5, 0), (1, 5, 0))] + floor)
write("warped", lights["above"], [((0, 1e6, 0), (1e6, 0, 0), (0, 0, 1e6)), ((-1e30, 0, 0), (1e30, 0, 1), (0, 1, 0))] + floor)
