#!/usr/bin/env python3
"""Writes the haxe-built seeds of the movie-play fuzz target.

Each program of fuzz/movie_seeds/ is compiled with haxe (as the kit's test movies are) and stored
uncompressed (FWS), so that the fuzzer's byte changes land in the tags and the ABC rather than in a
zlib stream. LoadBytes hands Loader.loadBytes LoadedChild's movie, a PNG, and two movies without
code (one with the ActionScript 3 flag, one of version 8), which this script writes into a class
of hex constants (the kit reads no DefineBinaryData, so haxe's resources would arrive empty).

usage: movie_play_seeds.py OUT_DIR
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = os.path.join(HERE, 'movie_seeds')
WRITE_PNG = os.path.join(HERE, '..', 'uikit', 'orl', 'as3', 'conformance', 'testdata', 'write_png.py')


def compile_movie(name, out, *extra):
    subprocess.run(['haxe', '-cp', SOURCES, '-cp', os.path.dirname(out), '-main', name, '-swf', out, '-swf-version', '10.3', '-D', 'dontWaitStage',
                    '-D', 'native_trace'] + list(extra), check=True)


def uncompressed(data):
    if data[:3] == b'FWS':
        return data
    if data[:3] != b'CWS':
        raise ValueError('not a SWF movie')
    body = zlib.decompress(data[8:])
    return b'FWS' + data[3:4] + struct.pack('<I', 8 + len(body)) + body


def tag(code, body):
    if len(body) < 0x3F:
        return struct.pack('<H', code << 6 | len(body)) + body
    return struct.pack('<HI', code << 6 | 0x3F, len(body)) + body


def codeless_movie(version, as3):
    """A movie of one empty frame: the frame rectangle of no bits, 24 frames a second."""
    tags = (tag(69, struct.pack('<I', 0x08 if as3 else 0)) if version >= 8 else b'') + tag(1, b'') + tag(0, b'')
    body = b'\x00' + struct.pack('<HH', 24 << 8, 1) + tags
    return b'FWS' + bytes([version]) + struct.pack('<I', 8 + len(body)) + body


def write_blobs(folder, child, image):
    blobs = {'CHILD': child, 'IMAGE': image, 'CODELESS': codeless_movie(10, True), 'OLD': codeless_movie(8, False)}
    with open(os.path.join(folder, 'Blobs.hx'), 'w') as f:
        f.write('class Blobs {\n')
        for name, data in blobs.items():
            f.write('  public static inline var %s = "%s";\n' % (name, data.hex()))
        f.write('}\n')


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    scratch = tempfile.mkdtemp()
    try:
        child = os.path.join(scratch, 'child.swf')
        image = os.path.join(scratch, 'image.png')
        compile_movie('LoadedChild', child)
        subprocess.run([sys.executable, WRITE_PNG, image], check=True)
        with open(child, 'rb') as f, open(image, 'rb') as g:
            write_blobs(scratch, f.read(), g.read())
        for seed, name in (('typed_forms.swf', 'TypedForms'), ('load_bytes.swf', 'LoadBytes')):
            built = os.path.join(scratch, seed)
            compile_movie(name, built)
            with open(built, 'rb') as f:
                data = uncompressed(f.read())
            with open(os.path.join(out, seed), 'wb') as f:
                f.write(data)
    finally:
        shutil.rmtree(scratch)


if __name__ == '__main__':
    main()
