#!/usr/bin/env python3
"""Writes the seeds of the keyframe and scene-script fuzz targets that hold known hostile inputs,
encoded as the targets' generators read their bytes (FuzzBytes.h, FuzzKeyframes.cpp)."""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    with open(os.path.join(HERE, 'seeds', folder, name), 'wb') as f:
        f.write(data)


def mesh(pick, vertices, faces):
    """A mesh named from the generator's list; faces (corners, smoothing word) in a dozen vertices."""
    out = bytes([1, pick, len(vertices) - 1]) + bytes(c for v in vertices for c in v)
    if len(faces) < 24:
        out += bytes([0, len(faces)])
    else:
        out += bytes([1, len(faces) >> 8, len(faces) & 255])
    for corners, word in faces:
        # smoothing: pick 0 (no bits) or'ed with a word of four bytes; material 0
        out += bytes(corners) + bytes([0, 1]) + word.to_bytes(4, 'big') + bytes([0])
    return out


def vue(lines, frames=1):
    """lines: (morph, object, targets) with mesh positions; every line in every frame."""
    out = bytes([len(lines)])
    for morph, obj, targets in lines:
        out += bytes([1 if morph else 0, obj])
        if morph:
            out += bytes([{1: 0, 2: 1, 4: 2}[len(targets)]]) + bytes(targets)
    out += bytes([frames - 1])
    for _ in range(frames):
        for morph, _, targets in lines:
            out += bytes([1]) + (bytes([129, 0]) * len(targets) if morph else b'') + bytes([128, 0]) * 3
    return out


BOX = [(i & 1, (i >> 1) & 1, (i >> 2) & 1) for i in range(8)]
TRIANGLE = [(0, 0, 0), (1, 0, 0), (0, 1, 0)]

# A later slot morphs Lid (3 vertices) towards Box (8): refused before any frame is set.
model = bytes([1]) + mesh(1, TRIANGLE, [((0, 1, 2), 1)]) + mesh(0, BOX, [((0, 1, 2), 1)])
write('vue', 'morph_target_larger', bytes([0]) + model + bytes([0]) + vue([(True, 0, [0])]) + vue([(True, 0, [1])]))

# 2,047 faces around one vertex, smoothing words of one bit in three groups, and all different.
for name, word in (('fan_three_groups', lambda f: 1 << (f % 3)), ('fan_distinct_words', lambda f: f + 1)):
    faces = [((0, 1 + f % 10, 2 + f % 10), word(f)) for f in range(2047)]
    model = bytes([0]) + mesh(0, BOX + BOX[:4], faces)
    write('vue', name, bytes([0]) + model + bytes([1]) + vue([(False, 0, [])]) + vue([(False, 0, [])]))

# .kf text over the box files: [animation] indexes past the limit.
for index in (4096, 100000000, 2147483646, 2147483647):
    write('script', 'index_%d.kf' % index,
          b'1[boxes] {\n[geometry] {\n3ds = box\n}\n[animation] {\nindex = %d\nvue = box\n}\n}\n' % index)
write('script', 'wildcards.kf', b'1[boxes] {\n[geometry] {\n3ds = box\n}\n[materials] {\n[source] {\nqzs = box\n'
      b'textures = textures\\\n}\n[apply] {\nobject = *a*a*a*a*a*a*a*a*a*a*a*a*b\n}\n[apply] {\nobject = *\n}\n}\n}\n')


def nesting(depth, name):
    text = b''
    for _ in range(depth):
        text = b'[' + name + b'] {\n' + text + b'}\n[' + name + b'] { }\n'
    return text


# Same-named siblings nested: the walk doubles at every level.
write('scene_script', 'same_named_depth40.txt', b'1' + nesting(40, b'other'))
write('scene_script', 'same_named_animation_depth30.txt', b'1' + nesting(30, b'animation_x'))
# A pattern of many stars against a long name: one matcher pair, no blocks.
pattern = b'*a*a*a*a*a*b'
write('scene_script', 'wildcard_pair', bytes([0, 1, 2, len(pattern)]) + bytes(b'*?abAB1_'.index(c) for c in pattern)
      + bytes([1, 63]) + bytes([0] * 63))
