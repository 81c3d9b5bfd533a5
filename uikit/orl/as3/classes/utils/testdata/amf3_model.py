"""An AMF 3 encoder and decoder written from the published format, for checking the kit's own.

encode DESCRIPTION-JSON   prints the hex of the value described
decode HEX                prints the JSON description of the value the bytes hold

Descriptions: null, true, false, {"undefined": 1}, {"int": n}, {"double": x}, {"str": s},
{"date": ms}, {"bytes": hex}, {"array": [..], "assoc": [[key, v], ..]},
{"object": {"class": name, "sealed": [[name, v], ..], "dynamic": [[name, v], ..]}},
{"vector": "int"|"uint"|"double"|"String"|class, "fixed": 0|1, "items": [..]},
{"dict": [[k, v], ..], "weak": 0|1}, {"xml": text}, {"self": 1} (a reference to the object being
written, for cycles). The encoder writes traits inline and never by reference, as the kit does;
the decoder reads every form the format has.
"""
import json
import struct
import sys


def u29(v):
    if v < 0 or v >= 1 << 29:
        raise ValueError("U29 out of range")
    if v < 0x80:
        return bytes([v])
    if v < 0x4000:
        return bytes([0x80 | (v >> 7), v & 0x7F])
    if v < 0x200000:
        return bytes([0x80 | (v >> 14), 0x80 | ((v >> 7) & 0x7F), v & 0x7F])
    return bytes([0x80 | (v >> 22), 0x80 | ((v >> 15) & 0x7F), 0x80 | ((v >> 8) & 0x7F), v & 0xFF])


class Encoder:
    def __init__(self):
        self.strings = {}
        self.objects = 0
        self.stack = []

    def string(self, s):
        if s == "":
            return u29(1)
        if s in self.strings:
            return u29(self.strings[s] << 1)
        self.strings[s] = len(self.strings)
        b = s.encode("utf-8")
        return u29((len(b) << 1) | 1) + b

    def complex(self):
        self.objects += 1

    def value(self, d):
        if d is None:
            return b"\x01"
        if d is True:
            return b"\x03"
        if d is False:
            return b"\x02"
        if "undefined" in d:
            return b"\x00"
        if "int" in d:
            n = d["int"]
            if -(1 << 28) <= n < (1 << 28):
                return b"\x04" + u29(n & 0x1FFFFFFF)
            return b"\x05" + struct.pack(">d", n)
        if "double" in d:
            return b"\x05" + struct.pack(">d", d["double"])
        if "str" in d:
            return b"\x06" + self.string(d["str"])
        if "self" in d:
            return b"\x0a" + u29(self.stack[-1] << 1)
        if "date" in d:
            self.complex()
            return b"\x08\x01" + struct.pack(">d", d["date"])
        if "bytes" in d:
            self.complex()
            b = bytes.fromhex(d["bytes"])
            return b"\x0c" + u29((len(b) << 1) | 1) + b
        if "xml" in d:
            self.complex()
            b = d["xml"].encode("utf-8")
            return b"\x0b" + u29((len(b) << 1) | 1) + b
        if "array" in d:
            self.complex()
            out = b"\x09" + u29((len(d["array"]) << 1) | 1)
            for k, v in d.get("assoc", []):
                out += self.string(k) + self.value(v)
            out += u29(1)
            for v in d["array"]:
                out += self.value(v)
            return out
        if "vector" in d:
            self.complex()
            kind, items, fixed = d["vector"], d["items"], d.get("fixed", 0)
            head = u29((len(items) << 1) | 1) + bytes([fixed])
            if kind == "int":
                return b"\x0d" + head + b"".join(struct.pack(">i", v) for v in items)
            if kind == "uint":
                return b"\x0e" + head + b"".join(struct.pack(">I", v) for v in items)
            if kind == "double":
                return b"\x0f" + head + b"".join(struct.pack(">d", v) for v in items)
            if kind == "String":
                return b"\x10" + head + self.string("String") + b"".join(self.string(v) for v in items)
            return b"\x10" + head + self.string(kind) + b"".join(self.value(v) for v in items)
        if "dict" in d:
            self.complex()
            out = b"\x11" + u29((len(d["dict"]) << 1) | 1) + bytes([d.get("weak", 0)])
            for k, v in d["dict"]:
                out += self.value(k) + self.value(v)
            return out
        if "object" in d:
            o = d["object"]
            self.stack.append(self.objects)
            self.complex()
            sealed, dynamic = o.get("sealed", []), o.get("dynamic")
            flags = 3 | (8 if dynamic is not None else 0) | (len(sealed) << 4)
            out = b"\x0a" + u29(flags) + self.string(o.get("class", ""))
            for k, _ in sealed:
                out += self.string(k)
            for _, v in sealed:
                out += self.value(v)
            if dynamic is not None:
                for k, v in dynamic:
                    out += self.string(k) + self.value(v)
                out += u29(1)
            self.stack.pop()
            return out
        raise ValueError("unknown description %r" % (d,))


class Decoder:
    def __init__(self, data):
        self.data, self.pos = data, 0
        self.strings, self.objects, self.traits = [], [], []

    def byte(self):
        b = self.data[self.pos]
        self.pos += 1
        return b

    def u29(self):
        v = 0
        for i in range(4):
            b = self.byte()
            if i == 3:
                return (v << 8) | b
            v = (v << 7) | (b & 0x7F)
            if not b & 0x80:
                return v
        return v

    def take(self, n):
        if self.pos + n > len(self.data):
            raise EOFError
        b = self.data[self.pos:self.pos + n]
        self.pos += n
        return b

    def string(self):
        u = self.u29()
        if not u & 1:
            return self.strings[u >> 1]
        s = self.take(u >> 1).decode("utf-8")
        if s:
            self.strings.append(s)
        return s

    def ref(self, u):
        return {"ref": u >> 1}

    def value(self):
        m = self.byte()
        if m == 0:
            return {"undefined": 1}
        if m in (1, 2, 3):
            return [None, False, True][m - 1]
        if m == 4:
            u = self.u29()
            return {"int": u - (1 << 29) if u & (1 << 28) else u}
        if m == 5:
            return {"double": struct.unpack(">d", self.take(8))[0]}
        if m == 6:
            return {"str": self.string()}
        u = self.u29()
        if m != 0x0A and not u & 1:
            return self.ref(u)
        if m == 8:
            self.objects.append(None)
            return {"date": struct.unpack(">d", self.take(8))[0]}
        if m in (7, 0x0B):
            self.objects.append(None)
            return {"xml": self.take(u >> 1).decode("utf-8")}
        if m == 0x0C:
            self.objects.append(None)
            return {"bytes": self.take(u >> 1).hex()}
        if m == 9:
            self.objects.append(None)
            assoc = []
            while True:
                k = self.string()
                if not k:
                    break
                assoc.append([k, self.value()])
            out = {"array": [self.value() for _ in range(u >> 1)]}
            if assoc:
                out["assoc"] = assoc
            return out
        if m in (0x0D, 0x0E, 0x0F, 0x10):
            self.objects.append(None)
            n, fixed = u >> 1, self.byte()
            if m == 0x0D:
                return {"vector": "int", "fixed": fixed, "items": [struct.unpack(">i", self.take(4))[0] for _ in range(n)]}
            if m == 0x0E:
                return {"vector": "uint", "fixed": fixed, "items": [struct.unpack(">I", self.take(4))[0] for _ in range(n)]}
            if m == 0x0F:
                return {"vector": "double", "fixed": fixed, "items": [struct.unpack(">d", self.take(8))[0] for _ in range(n)]}
            kind = self.string()
            if kind == "String":
                return {"vector": kind, "fixed": fixed, "items": [self.string() for _ in range(n)]}
            return {"vector": kind, "fixed": fixed, "items": [self.value() for _ in range(n)]}
        if m == 0x11:
            self.objects.append(None)
            weak = self.byte()
            return {"dict": [[self.value(), self.value()] for _ in range(u >> 1)], "weak": weak}
        if m == 0x0A:
            if not u & 1:
                return self.ref(u)
            if not u & 2:
                cls, names, dynamic = self.traits[u >> 2]
            else:
                cls = self.string()
                names = [self.string() for _ in range(u >> 4)]
                dynamic = bool(u & 8)
                if u & 4:
                    raise ValueError("externalizable")
                self.traits.append((cls, names, dynamic))
            self.objects.append(None)
            o = {"class": cls, "sealed": [[k, self.value()] for k in names]}
            if dynamic:
                o["dynamic"] = []
                while True:
                    k = self.string()
                    if not k:
                        break
                    o["dynamic"].append([k, self.value()])
            return {"object": o}
        return {"undefined": 1}


if __name__ == "__main__":
    if sys.argv[1] == "encode":
        print(Encoder().value(json.loads(sys.argv[2])).hex())
    else:
        d = Decoder(bytes.fromhex(sys.argv[2]))
        v = d.value()
        print(json.dumps(v, sort_keys=True))
