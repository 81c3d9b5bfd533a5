#!/usr/bin/env python3
"""Prints an ABC file's pools, signatures, metadata, classes, scripts and bodies as text.

Written from the public AVM2 overview with the standard library only, as an independent reader:
the reader's tests print the same text from the C++ index through its decoders and compare.
Multiname kinds are the stored ones (bit 0 run-time namespace, bit 1 namespace set, bit 2 run-time
name, bit 3 attribute, 16 an unresolved type application); namespace kinds the VM's (0 public,
1 protected, 2 static protected, 3 private, 4 explicit, 5 package internal).

With --names it prints instead each multiname as the VM's multiname built from the entry reads:
its kind flags (an "@" opening the name moves into the attribute flag), its namespace as
kind:uri or its namespace set as [kind:uri,...] ("-" when it has none), and its name ("-" when it
has none, as an unresolved type application).

usage: abc_dump.py [--names] FILE.abc
"""
import struct
import sys

NS_KINDS = {0x08: 0, 0x16: 0, 0x18: 1, 0x1A: 2, 0x05: 3, 0x19: 4, 0x17: 5}
MN_KINDS = {0x07: 0, 0x0D: 8, 0x0F: 1, 0x10: 9, 0x11: 5, 0x12: 13, 0x09: 2, 0x0E: 10, 0x1B: 6, 0x1C: 14}


class Data:
    def __init__(self, data):
        self.data = data
        self.pos = 0

    def u8(self):
        v = self.data[self.pos]
        self.pos += 1
        return v

    def u16(self):
        v = struct.unpack_from('<H', self.data, self.pos)[0]
        self.pos += 2
        return v

    def varint(self):
        v = 0
        for i in range(5):
            b = self.u8()
            v |= (b & 0x7F) << (7 * i)
            if not b & 0x80:
                break
        return v & 0xFFFFFFFF

    def many(self, n):
        return [self.varint() for _ in range(n)]


def escape(raw):
    return ''.join(chr(b) if 0x20 <= b < 0x7F and b != 0x5C else '\\x%02x' % b for b in raw)


def signed(v):
    return v - (1 << 32) if v & 0x80000000 else v


def joined(values):
    return ','.join(str(v) for v in values)


def traits(d, out, indent):
    for _ in range(d.varint()):
        name = d.varint()
        kind = d.u8()
        ident = d.varint()
        index = d.varint()
        vi = vk = 0
        if kind & 0x0F in (0, 6):
            vi = d.varint()
            if vi:
                vk = d.u8()
        meta = d.many(d.varint()) if kind & 0x40 else []
        out.append('%strait name=%d kind=%d id=%d index=%d value=%d:%d meta=%s'
                   % (indent, name, kind, ident, index, vi, vk, joined(meta)))


def vm_names(strings, namespaces, sets, names):
    def space(i):
        kind, uri = namespaces[i]
        return '%d:%s' % (kind, escape(uri))
    out = []
    for i, (ns, _, name, kind) in enumerate(names[1:], 1):
        if kind & 16:
            out.append('name %d %d - -' % (i, kind))
            continue
        text = strings[name]
        if text.startswith(b'@'):
            text = text[1:]
            kind |= 8
        where = '-'
        if kind & 3 == 0 and ns != 0:
            where = space(ns)
        elif kind & 3 == 2:
            where = '[' + ','.join(space(m) for m in sets[ns]) + ']'
        out.append('name %d %d %s %s' % (i, kind, where, escape(text)))
    return '\n'.join(out) + '\n'


def dump(data, names_only=False):
    d = Data(data)
    out = []
    minor = d.u16()
    major = d.u16()
    out.append('version %d.%d' % (major, minor))
    n = d.varint()
    out.append('int 0 0')
    for i in range(1, n):
        out.append('int %d %d' % (i, signed(d.varint())))
    n = d.varint()
    out.append('uint 0 0')
    for i in range(1, n):
        out.append('uint %d %d' % (i, d.varint()))
    n = d.varint()
    out.append('double 0 %016x' % 0)
    for i in range(1, n):
        out.append('double %d %016x' % (i, struct.unpack_from('<Q', data, d.pos)[0]))
        d.pos += 8
    strings = [b'']
    for i in range(1, d.varint()):
        length = d.varint()
        strings.append(data[d.pos:d.pos + length])
        d.pos += length
    for i, s in enumerate(strings):
        out.append('string %d %s' % (i, escape(s)))
    out.append('ns 0 0 ')
    namespaces = [(0, b'')]
    for i in range(1, d.varint()):
        kind = NS_KINDS[d.u8()]
        namespaces.append((kind, strings[d.varint()]))
        out.append('ns %d %d %s' % (i, kind, escape(namespaces[i][1])))
    out.append('nsset 0 -')
    sets = [[]]
    for i in range(1, d.varint()):
        sets.append(d.many(d.varint()))
        out.append('nsset %d %s' % (i, joined(sets[i])))
    count = d.varint()
    names = [(0, -1, 0, 0)]
    deferred = []
    for i in range(1, count):
        start = d.pos
        byte = d.u8()
        if byte == 0x1D:
            base = d.varint()
            d.varint()
            param = d.varint()
            if base < i and base != i:
                ns, _, name, kind = names[base]
                names.append((ns, param, name, kind))
            else:
                names.append((-1, param, 0, 16))
                deferred.append((i, start))
            continue
        kind = MN_KINDS[byte]
        ns, name = -1, 0
        if kind in (0, 8):
            ns, name = d.varint(), d.varint()
        elif kind in (1, 9):
            name = d.varint()
        elif kind in (2, 10):
            name, ns = d.varint(), d.varint()
        elif kind in (6, 14):
            ns = d.varint()
        names.append((ns, -1, name, kind))
    for i, start in deferred:
        # Read again against the whole pool: a base that is the entry itself or past the pool stays.
        base = Data(data)
        base.pos = start + 1
        b = base.varint()
        if b < len(names) and b != i:
            ns, _, name, kind = names[b]
            names[i] = (ns, names[i][1], name, kind)
    if names_only:
        return vm_names(strings, namespaces, sets, names)
    for i, (ns, param, name, kind) in enumerate(names):
        out.append('mn %d %d %d %d %d' % (i, kind, signed(ns & 0xFFFFFFFF), signed(param & 0xFFFFFFFF), name))

    methods = []
    for i in range(d.varint()):
        params = d.varint()
        ret = d.varint()
        types = d.many(params)
        d.varint()
        flags = d.u8()
        options = []
        if flags & 0x08:
            for _ in range(d.varint()):
                options.append('%d:%d' % (d.varint(), d.u8()))
        pnames = d.many(params) if flags & 0x80 else []
        methods.append([ret, types, flags, options, pnames, -1])
    for i in range(d.varint()):
        name = d.varint()
        items = d.varint()
        keys = d.many(items)
        values = d.many(items)
        out.append('metadata %d name=%s keys=%s values=%s' % (i, escape(strings[name] if name < len(strings) else b''),
                                                             joined(keys), joined(values)))
    classes = d.varint()
    for i in range(classes):
        name = d.varint()
        sup = d.varint()
        flags = d.u8()
        prot = d.varint() if flags & 0x08 else 0
        interfaces = d.many(d.varint())
        init = d.varint()
        out.append('instance %d name=%d super=%d flags=%d protns=%d interfaces=%s init=%d'
                   % (i, name, sup, flags, prot, joined(interfaces), init))
        traits(d, out, '  ')
    for i in range(classes):
        out.append('class %d init=%d' % (i, d.varint()))
        traits(d, out, '  ')
    for i in range(d.varint()):
        out.append('script %d init=%d' % (i, d.varint()))
        traits(d, out, '  ')
    for i in range(d.varint()):
        m, stack, local, scope, maxscope = d.many(5)
        length = d.varint()
        d.pos += length
        out.append('body %d method=%d stack=%d locals=%d scope=%d-%d code=%d' % (i, m, stack, local, scope, maxscope, length))
        for _ in range(d.varint()):
            out.append('  exception %s' % ' '.join(str(v) for v in d.many(5)))
        traits(d, out, '  ')
        methods[m][5] = i
    for i, (ret, types, flags, options, pnames, body) in enumerate(methods):
        out.append('method %d params=%s ret=%d flags=%d options=%s names=%s body=%d'
                   % (i, joined(types), ret, flags, ','.join(options), joined(pnames), body))
    return '\n'.join(out) + '\n'


if __name__ == '__main__':
    names_only = sys.argv[1] == '--names'
    with open(sys.argv[-1], 'rb') as f:
        sys.stdout.write(dump(f.read(), names_only))
