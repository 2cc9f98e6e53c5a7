#!/usr/bin/env python3
"""Writes a copy of a .glb whose materials and nodes are renamed ("Opened" before each
name), and prints the names a panel lists for it: the materials' and those of the nodes
that hold a camera or a light. A file whose names differ from the carried scene's shows
that the program opened the file it was given.

    renamed_scene.py IN.glb OUT.glb
"""
import json
import struct
import sys

source, target = sys.argv[1], sys.argv[2]
data = open(source, 'rb').read()
magic, version, _ = struct.unpack_from('<4sII', data, 0)
json_bytes, json_type = struct.unpack_from('<I4s', data, 12)
if magic != b'glTF' or version != 2 or json_type != b'JSON':
    sys.exit(f'{source}: not a glTF 2.0 binary with a JSON chunk first')
document = json.loads(data[20:20 + json_bytes])
rest = data[20 + json_bytes:]

names = []
for material in document.get('materials', []):
    material['name'] = 'Opened' + material.get('name', '')
    names.append(material['name'])
for node in document.get('nodes', []):
    node['name'] = 'Opened' + node.get('name', '')
    if 'camera' in node or 'KHR_lights_punctual' in node.get('extensions', {}):
        names.append(node['name'])

text = json.dumps(document, separators=(',', ':')).encode()
text += b' ' * (-len(text) % 4)
with open(target, 'wb') as out:
    out.write(struct.pack('<4sII', b'glTF', 2, 12 + 8 + len(text) + len(rest)))
    out.write(struct.pack('<I4s', len(text), b'JSON'))
    out.write(text)
    out.write(rest)
print('\n'.join(names))
