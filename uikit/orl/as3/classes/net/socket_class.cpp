/*
 * Runs a script-facing TCP socket on top of a SocketThread worker that does the network work. The
 * worker reports back through the OnSocket* callbacks, which turn its news into connect,
 * socketData, close, ioError and securityError events. The socket_natives thunks each resolve the
 * Socket from this and run a Body against the socket and its worker. Reads check that bytes can
 * still be had and writes check that the worker is running; a failure dispatches ioError and then
 * throws. Flags is shared by the natives: its low three bits hold objectEncoding and two higher
 * bits hold the byte order. XMLSocket gets only not-implemented entries over a plain event
 * dispatcher.
 */
#include "uikit/orl/as3/classes/net/socket_class.h"

#include "uikit/kernel/as_string.h"
#include "uikit/orl/as3/classes/events/event_instance.h"
#include "uikit/orl/as3/classes/events/movie_event_classes.h"
#include "uikit/orl/as3/classes/net/file_reference.h"
#include "uikit/orl/as3/classes/toplevel/builtin_classes.h"
#include "uikit/orl/as3/classes/toplevel/error_classes.h"
#include "uikit/orl/as3/classes/toplevel/native_binding.h"
#include "uikit/orl/as3/classes/utils/byte_array.h"
#include "uikit/orl/as3/runtime/movie_root.h"
#include "uikit/orl/as3/vm/builtin_strings.h"
#include "uikit/orl/as3/vm/class_traits.h"
#include "uikit/orl/as3/vm/instance_traits.h"
#include "uikit/orl/as3/vm/vm.h"

#include <cstring>
#include <iterator>
#include <string>

namespace Calyxa::Orl::AS3 {

namespace {

// Set in Flags when the worker is to use little-endian byte order. Bits 0 to 2 of the same word
// hold objectEncoding, so Flags 11 (8 | 3) means little-endian with encoding 3.
constexpr uint32_t kLittleEndianFlag = 8;
// Nothing in this file sets this bit, and both endian setters clear it. The endian getter answers
// "littleEndian" when either this bit or kLittleEndianAnswerFlag is set.
constexpr uint32_t kLittleEndianAnswerFlag = 16;

// Makes an instance of the given error class with no constructor arguments and throws it. If an
// exception is already pending it returns at once, so the earlier exception is the one scripts
// see. When the class or the instance cannot be made, a memory error is raised in its place. If
// the constructor itself throws, that exception is left pending and nothing more is thrown.
void ThrowNamedError(VM& vm, const ClassTypeRecord& type) {
  if (vm.IsExceptionPending()) return;
  Value made;
  ClassTraits* errorClass = vm.GetClassTraitsForType(type);
  InstanceTraits* instances = errorClass ? errorClass->GetInstanceTraits() : nullptr;
  if (instances) instances->MakeInstance(made);
  if (!made.IsObject() || !made.GetObject()) {
    if (!vm.IsExceptionPending()) vm.RaiseMemoryError();
    return;
  }
  instances->RunConstructor(made.GetObject(), 0, nullptr);
  if (!vm.IsExceptionPending()) vm.Throw(made);
}

}  // namespace

SocketInstance::SocketInstance(InstanceTraits* traits) : EventDispatcherInstance(traits) {
  // The cast fails on a VM that is not a MovieVM, which leaves root null and selects the branch
  // below.
  auto* movieVM = dynamic_cast<MovieVM*>(&GetVM());
  MovieRoot* root = movieVM ? movieVM->GetMovieRoot() : nullptr;
  // Outside a movie (no root to hand its events over) the worker is the socket's alone.
  worker_ = root ? root->CreateSocketThread(false, this) : new SocketThread(false, this);
}

// DetachOwner runs before Release. If other references keep the worker alive, it no longer holds
// this socket as its owner.
SocketInstance::~SocketInstance() {
  if (worker_) {
    worker_->DetachOwner();
    worker_->Release();
  }
}

// The base constructor always gets no arguments. A missing, undefined or null host leaves the
// socket unconnected. If ToString or ToInt32 fails, the constructor returns with that failure's
// exception pending and makes no connection. A missing port counts as 0.
void SocketInstance::AS3Constructor(unsigned argc, const Value* argv) {
  EventDispatcherInstance::AS3Constructor(0, nullptr);
  if (argc == 0 || argv[0].IsUndefined() || argv[0].IsNullObject()) return;
  VM& vm = GetVM();
  ASString host = vm.GetBuiltin(0);
  if (!argv[0].ToString(host)) return;
  int32_t port = 0;
  if (argc > 1 && !argv[1].IsUndefined() && !argv[1].IsNullObject() && !argv[1].ToInt32(port)) return;
  Connect(host.ToCStr(), port);
}

namespace {

// Keeps a connecting or connected socket alive for its worker, as the player keeps a socket
// that scripts no longer reference until its connection ends.
class SocketAnchor : public RefCountBase {
 public:
  explicit SocketAnchor(Object* socket) : Socket(socket) {}
  GcPtr<Object> Socket;
};

}  // namespace

// Host is recorded before any check, so remoteAddress and the error texts show it even when
// starting fails. The byte order goes to the worker before Start, so the first bytes already use
// it. The anchor is handed over only after a successful Start; Release then drops the creation
// reference and leaves the worker holding the anchor.
bool SocketInstance::Connect(const char* host, int32_t port) {
  Host = host ? host : "";
  if (!worker_) return false;
  worker_->SetBigEndian((Flags & kLittleEndianFlag) == 0);
  if (!worker_->Start(Host.c_str(), uint32_t(port))) return false;
  auto* anchor = new SocketAnchor(this);
  worker_->SetKeepAlive(anchor);
  anchor->Release();
  return true;
}

// Always dispatches an ioError event that carries the text, even when errorType is EOFError, and
// only then throws errorType. An exception from building the event is output and cleared first;
// otherwise ThrowNamedError would see it pending and throw nothing. Unlike DispatchPlain, the
// event is built whether or not anyone listens.
void SocketInstance::Fail(const char* text, const ClassTypeRecord& errorType) {
  VM& vm = GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(BuiltinStrings::Str_ioError);
  GcPtr<EventInstance> event;
  if (MakeLibraryEvent(vm, kIOErrorEventType, type, false, false, event)) {
    if (auto* error = dynamic_cast<TextEventInstance*>(event.Get())) error->SetText(vm.MakeString(text).GetNode());
    Dispatch(event.Get(), nullptr);
  } else if (vm.IsExceptionPending()) {
    vm.OutputAndIgnoreException();
  }
  ThrowNamedError(vm, errorType);
}

// Returns before building anything when no non-capture listener exists for the type. OnSocketClose
// uses this for "close".
void SocketInstance::DispatchPlain(unsigned builtinType) {
  VM& vm = GetVM();
  ASStringNode* type = vm.GetBuiltins().Get(builtinType);
  if (!HasListenerFor(type, false)) return;
  GcPtr<EventInstance> event;
  if (MakeLibraryEvent(vm, kEventType, type, false, false, event)) {
    Dispatch(event.Get(), nullptr);
  } else if (vm.IsExceptionPending()) {
    vm.OutputAndIgnoreException();
  }
}

void SocketInstance::OnSocketClose() { DispatchPlain(BuiltinStrings::Str_close); }

// Nothing is built when no listener exists. The type comes from a const string rather than from
// the builtin table.
void SocketInstance::OnSocketConnect() {
  VM& vm = GetVM();
  ASString type = vm.MakeConstString("connect");
  if (!HasListenerFor(type.GetNode(), false)) return;
  GcPtr<EventInstance> event;
  if (MakeLibraryEvent(vm, kEventType, type.GetNode(), false, false, event)) Dispatch(event.Get(), nullptr);
}

// Sends a ProgressEvent whose bytesLoaded is the count from the worker and whose bytesTotal is 0.
// With no listener for "socketData", the event is never made.
void SocketInstance::OnSocketData(uint32_t count) {
  VM& vm = GetVM();
  ASString type = vm.MakeConstString("socketData");
  if (!HasListenerFor(type.GetNode(), false)) return;
  GcPtr<EventInstance> event;
  if (!MakeLibraryEvent(vm, kProgressEventType, type.GetNode(), false, false, event)) return;
  if (auto* progress = dynamic_cast<ProgressEventInstance*>(event.Get())) {
    progress->BytesLoaded = double(count);
    progress->BytesTotal = 0;
  }
  Dispatch(event.Get(), nullptr);
}

void SocketInstance::OnSocketIoError() {
  // A connection that could not be made (refused or timed out) is reported, so a script waiting
  // for "connect" learns that none will come.
  VM& vm = GetVM();
  // There is no listener check here, so the event is built on every failure.
  ASStringNode* type = vm.GetBuiltins().Get(BuiltinStrings::Str_ioError);
  GcPtr<EventInstance> event;
  if (!MakeLibraryEvent(vm, kIOErrorEventType, type, false, false, event)) return;
  if (auto* error = dynamic_cast<TextEventInstance*>(event.Get())) {
    // For a host given as "localhost" the text is "Error #2031: Socket Error. URL: localhost". The
    // port does not appear.
    const std::string text = "Error #2031: Socket Error. URL: " + Host;
    error->SetText(vm.MakeString(text.data(), text.size()).GetNode());
  }
  Dispatch(event.Get(), nullptr);
}

void SocketInstance::OnSocketSecurityError() {
  // The host does not allow the peer: the script hears it as a sandbox refusal, which no retry
  // changes.
  VM& vm = GetVM();
  ASString type = vm.MakeConstString("securityError");
  GcPtr<EventInstance> event;
  if (!MakeLibraryEvent(vm, kSecurityErrorEventType, type.GetNode(), false, false, event)) return;
  if (auto* error = dynamic_cast<TextEventInstance*>(event.Get())) {
    // The same pattern as above: with Host "localhost" the text ends in "cannot connect to
    // localhost".
    const std::string text = "Error #2048: Security sandbox violation: cannot connect to " + Host;
    error->SetText(vm.MakeString(text.data(), text.size()).GetNode());
  }
  Dispatch(event.Get(), nullptr);
}

// The natives, in a namespace of their own: their plain names (Close, Connect, ReadInt) are
// other classes' names too.
namespace socket_natives {

// Throws TypeError 1034 and returns null when this is not a Socket. Every thunk then skips its
// Body.
SocketInstance* SocketOfThis(VM& vm, const Value& thisValue) {
  auto* s = thisValue.IsObject() && thisValue.GetObject() ? dynamic_cast<SocketInstance*>(thisValue.GetObject()) : nullptr;
  if (!s) vm.ThrowTypeError(VM::Error(vm, 1034));
  return s;
}

// Reads need a running worker or buffered bytes: what arrived before the peer closed stays
// readable after "close".
bool CanRead(SocketInstance& s) {
  SocketThread* w = s.GetWorker();
  if (w && (w->IsRunning() || w->GetBytesAvailable() > 0)) return true;
  // Fail dispatches ioError first and then throws IOError.
  s.Fail("AS3 Net Socket: Attempting to read from closed socket", kIOErrorType);
  return false;
}

// Writes made while the worker still connects wait in the send buffer for the connection.
bool CanWrite(SocketInstance& s) {
  SocketThread* w = s.GetWorker();
  if (w && w->IsRunning()) return true;
  // A worker that never started or has stopped leads here: an ioError event, then IOError.
  s.Fail("AS3 Net Socket: Attempting to write to closed socket", kIOErrorType);
  return false;
}

// Each thunk resolves this, then calls Name##Body with the socket and the dereferenced worker. A
// native's body therefore always carries the thunk's name plus Body.
#define CALYXA_SOCKET_THUNK(Name)                                                                                  \
  void Name(const MethodThunkEntry&, VM& vm, const Value& thisValue, Value& result, unsigned argc, Value* argv) { \
    SocketInstance* s = SocketOfThis(vm, thisValue);                                                             \
    if (s) Name##Body(vm, *s, *s->GetWorker(), result, argc, argv);                                              \
  }

// A missing argument gives 0. A failed conversion also leaves 0, with that conversion's exception
// pending. SocketInt and SocketNumber below follow the same rule.
uint32_t SocketUInt(unsigned argc, Value* argv, unsigned i) {
  uint32_t u = 0;
  if (i < argc) argv[i].ToUInt32(u);
  return u;
}
int32_t SocketInt(unsigned argc, Value* argv, unsigned i) {
  int32_t v = 0;
  if (i < argc) argv[i].ToInt32(v);
  return v;
}
double SocketNumber(unsigned argc, Value* argv, unsigned i) {
  double d = 0;
  if (i < argc) argv[i].ToNumber(d);
  return d;
}
// A missing argument, the null string or a null object all give an empty string, as does a failed
// ToString. As a result, writeUTF(null) writes only a zero length prefix.
std::string SocketText(VM& vm, unsigned argc, Value* argv, unsigned i) {
  ASString text = vm.GetBuiltin(0);
  if (i >= argc || argv[i].IsNullString() || argv[i].IsNullObject() || !argv[i].ToString(text)) return std::string();
  return std::string(text.ToCStr(), text.GetSize());
}

void BytesAvailableBody(VM&, SocketInstance&, SocketThread& w, Value& result, unsigned, Value*) { result.SetUInt32(w.GetBytesAvailable()); }
CALYXA_SOCKET_THUNK(BytesAvailable)
void BytesPendingBody(VM&, SocketInstance&, SocketThread& w, Value& result, unsigned, Value*) { result.SetUInt32(w.GetBytesPending()); }
CALYXA_SOCKET_THUNK(BytesPending)
void ConnectedBody(VM&, SocketInstance&, SocketThread& w, Value& result, unsigned, Value*) { result.SetBool(w.IsConnected()); }
CALYXA_SOCKET_THUNK(Connected)
void EndianGetBody(VM& vm, SocketInstance& s, SocketThread&, Value& result, unsigned, Value*) {
  // Either little-endian bit makes the getter answer "littleEndian".
  result.AssignString(vm.MakeConstString(s.Flags & (kLittleEndianFlag | kLittleEndianAnswerFlag) ? "littleEndian" : "bigEndian"));
}
CALYXA_SOCKET_THUNK(EndianGet)
void EndianSetBody(VM& vm, SocketInstance& s, SocketThread& w, Value&, unsigned argc, Value* argv) {
  const std::string text = SocketText(vm, argc, argv, 0);
  if (text == "bigEndian") {
    s.Flags &= ~(kLittleEndianFlag | kLittleEndianAnswerFlag);
  } else if (text == "littleEndian") {
    s.Flags = (s.Flags | kLittleEndianFlag) & ~kLittleEndianAnswerFlag;
  } else {
    vm.ThrowArgumentError(VM::Error(vm, 1508));
    return;
  }
  w.SetBigEndian((s.Flags & kLittleEndianFlag) == 0);
}
CALYXA_SOCKET_THUNK(EndianSet)
void LocalAddressBody(VM& vm, SocketInstance&, SocketThread&, Value& result, unsigned, Value*) {
  LogInstanceStub(vm, "Socket", "localAddressGet");
  result.AssignString(vm.GetBuiltin(0));
}
CALYXA_SOCKET_THUNK(LocalAddress)
void LocalPortBody(VM&, SocketInstance&, SocketThread& w, Value& result, unsigned, Value*) { result.SetSInt32(int32_t(w.GetPort())); }
CALYXA_SOCKET_THUNK(LocalPort)
void ObjectEncodingGetBody(VM&, SocketInstance& s, SocketThread&, Value& result, unsigned, Value*) { result.SetUInt32(s.Flags & 7); }
CALYXA_SOCKET_THUNK(ObjectEncodingGet)
void ObjectEncodingSetBody(VM&, SocketInstance& s, SocketThread&, Value&, unsigned argc, Value* argv) {
  // Only the low three bits of the argument are kept, and the endian bits are left alone. Setting
  // 11 stores 3 (11 & 7); a later get returns 3.
  s.Flags = (s.Flags & ~7u) | (SocketUInt(argc, argv, 0) & 7);
}
CALYXA_SOCKET_THUNK(ObjectEncodingSet)
void RemoteAddressBody(VM& vm, SocketInstance& s, SocketThread&, Value& result, unsigned, Value*) {
  // Answers the host last given to Connect, whether or not a connection was ever made.
  result.AssignString(vm.MakeString(s.Host.data(), s.Host.size()));
}
CALYXA_SOCKET_THUNK(RemoteAddress)
void RemotePortBody(VM& vm, SocketInstance&, SocketThread&, Value& result, unsigned, Value*) {
  // A stub: it logs its line and answers 0.
  LogInstanceStub(vm, "Socket", "remotePortGet");
  result.SetSInt32(0);
}
CALYXA_SOCKET_THUNK(RemotePort)
void TimeoutGetBody(VM&, SocketInstance&, SocketThread& w, Value& result, unsigned, Value*) { result.SetUInt32(w.GetTimeout()); }
CALYXA_SOCKET_THUNK(TimeoutGet)
void TimeoutSetBody(VM&, SocketInstance&, SocketThread& w, Value&, unsigned argc, Value* argv) { w.SetTimeout(SocketUInt(argc, argv, 0)); }
CALYXA_SOCKET_THUNK(TimeoutSet)
void CloseBody(VM& vm, SocketInstance&, SocketThread& w, Value&, unsigned, Value*) {
  // Closing a worker that is not running throws IOError without dispatching ioError first, unlike
  // Fail.
  if (!w.IsRunning()) {
    ThrowNamedError(vm, kIOErrorType);
    return;
  }
  w.Stop();
}
CALYXA_SOCKET_THUNK(Close)
void ConnectBody(VM& vm, SocketInstance& s, SocketThread&, Value&, unsigned argc, Value* argv) {
  // The host defaults to "" and the port to 0. Connect's result is ignored, so a failed start
  // throws nothing here.
  s.Connect(SocketText(vm, argc, argv, 0).c_str(), SocketInt(argc, argv, 1));
}
CALYXA_SOCKET_THUNK(Connect)
void FlushBody(VM&, SocketInstance&, SocketThread&, Value&, unsigned, Value*) {}
CALYXA_SOCKET_THUNK(Flush)

// ---- reads ----

#define CALYXA_SOCKET_READ(Name, Type, Reader, Message, Set)                                  \
  void Name##Body(VM&, SocketInstance& s, SocketThread& w, Value& result, unsigned, Value*) { \
    if (!CanRead(s)) return;                                                                  \
    Type v{};                                                                                 \
    if (!w.Reader(&v)) {                                                                      \
      s.Fail("AS3 Net Socket: Failed to read " Message, kEOFErrorType);                       \
      return;                                                                                 \
    }                                                                                         \
    Set;                                                                                      \
  }                                                                                           \
  CALYXA_SOCKET_THUNK(Name)

CALYXA_SOCKET_READ(ReadBoolean, bool, ReadBoolean, "Boolean", result.SetBool(v))
CALYXA_SOCKET_READ(ReadByte, int8_t, ReadInt8, "Byte", result.SetSInt32(v))
CALYXA_SOCKET_READ(ReadUnsignedByte, int8_t, ReadInt8, "Unsigned Byte", result.SetUInt32(uint8_t(v)))
CALYXA_SOCKET_READ(ReadShort, int16_t, ReadInt16, "Short", result.SetSInt32(v))
CALYXA_SOCKET_READ(ReadUnsignedShort, int16_t, ReadInt16, "Unsigned Short", result.SetUInt32(uint16_t(v)))
CALYXA_SOCKET_READ(ReadInt, uint32_t, ReadInt32, "Int", result.SetSInt32(int32_t(v)))
CALYXA_SOCKET_READ(ReadUnsignedInt, uint32_t, ReadInt32, "Unsigned Int", result.SetUInt32(v))
CALYXA_SOCKET_READ(ReadFloat, float, ReadFloat, "Float", result.SetNumber(double(v)))
CALYXA_SOCKET_READ(ReadDouble, double, ReadDouble, "Double", result.SetNumber(v))

// n bytes as a whole (n > 0), or false with nothing consumed.
bool TakeBytes(SocketThread& w, uint32_t n, ArrayBuf<uint8_t>& out) { return n == 0 || w.ReadBytes(&out, n); }

// Reads a two-byte length and then that many bytes. If the length arrives but the text does not,
// the two length bytes have already been consumed. For example, the prefix bytes 0x03 0x01 give
// 0x03 | 0x100 = 259 bytes of text.
void ReadUTFBody(VM& vm, SocketInstance& s, SocketThread& w, Value& result, unsigned, Value*) {
  if (!CanRead(s)) return;
  ArrayBuf<uint8_t> prefix;
  // The length always comes least significant byte first, whatever the order.
  if (!TakeBytes(w, 2, prefix)) {
    s.Fail("AS3 Net Socket: Failed to read UTF String", kEOFErrorType);
    return;
  }
  const uint32_t n = uint32_t(prefix[0] | (prefix[1] << 8));
  ArrayBuf<uint8_t> text;
  if (!TakeBytes(w, n, text)) {
    s.Fail("AS3 Net Socket: Failed to read UTF String", kEOFErrorType);
    return;
  }
  // A length of 0 yields the empty string without touching text's data.
  result.AssignString(vm.MakeString(n ? reinterpret_cast<const char*>(text.GetData()) : "", n));
}
CALYXA_SOCKET_THUNK(ReadUTF)

void ReadUTFBytesBody(VM& vm, SocketInstance& s, SocketThread& w, Value& result, unsigned argc, Value* argv) {
  if (!CanRead(s)) return;
  // A missing length counts as 0, which reads nothing and returns "".
  const uint32_t n = SocketUInt(argc, argv, 0);
  ArrayBuf<uint8_t> text;
  if (!TakeBytes(w, n, text)) {
    s.Fail("AS3 Net Socket: Failed to read UTF String", kEOFErrorType);
    return;
  }
  result.AssignString(vm.MakeString(n ? reinterpret_cast<const char*>(text.GetData()) : "", n));
}
CALYXA_SOCKET_THUNK(ReadUTFBytes)

void ReadMultiByteBody(VM& vm, SocketInstance& s, SocketThread& w, Value& result, unsigned argc, Value* argv) {
  if (!CanRead(s)) return;
  // The bytes are taken before the charset name is looked at.
  const uint32_t n = SocketUInt(argc, argv, 0);
  ArrayBuf<uint8_t> bytes;
  if (!TakeBytes(w, n, bytes)) {
    s.Fail("AS3 Net Socket: Failed to read Bytes", kEOFErrorType);
    return;
  }
  const std::string name = SocketText(vm, argc, argv, 1);
  const char* data = n ? reinterpret_cast<const char*>(bytes.GetData()) : "";
  switch (CharSetOfName(name.c_str())) {
    case CharSet::Ascii:
      result.AssignString(vm.MakeString(data, n));
      break;
    case CharSet::Utf8: {
      // A leading UTF-8 byte-order mark is skipped. The n > 2 test keeps memcmp within the three
      // bytes it compares; five bytes that start with the mark give a two-byte string.
      const size_t skip = n > 2 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
      result.AssignString(vm.MakeString(data + skip, n - skip));
      break;
    }
    case CharSet::Utf16:
      result.AssignString(TextFromUtf16(vm, reinterpret_cast<const uint8_t*>(data), n, true));
      break;
    default:
      vm.ThrowTypeError(VM::Error(vm, 1508));
  }
}
CALYXA_SOCKET_THUNK(ReadMultiByte)

void ReadBytesBody(VM&, SocketInstance& s, SocketThread& w, Value&, unsigned argc, Value* argv) {
  // A target that is not a ByteArray returns quietly, with no error. When n is 0 and nothing is
  // buffered, the worker is not asked for bytes at all.
  if (!CanRead(s)) return;
  ByteArrayInstance* target = argc ? AsByteArray(argv[0]) : nullptr;
  if (!target) return;
  const uint32_t offset = SocketUInt(argc, argv, 1);
  const uint32_t n = SocketUInt(argc, argv, 2);
  ArrayBuf<uint8_t> bytes;
  if ((n > 0 || w.GetBytesAvailable() > 0) && !w.ReadBytes(&bytes, n)) {
    s.Fail("AS3 Net Socket: Failed to read Bytes", kEOFErrorType);
    return;
  }
  const uint32_t count = uint32_t(bytes.GetSize());
  // The target grows to offset + count when the write would reach or pass its end. The 64-bit sum
  // keeps that test from wrapping, for example at an offset of 0xFFFFFFFF with one byte. Writing 3
  // bytes at offset 4 into a 2-byte array makes its length 7.
  if (uint64_t(offset) + count >= target->GetLength() && !target->SetLength(offset + count)) return;
  target->SetPosition(offset);
  if (count) target->Write(bytes.GetData(), count);
}
CALYXA_SOCKET_THUNK(ReadBytes)

// ---- writes ----

#define CALYXA_SOCKET_WRITE(Name, Expression)                                                      \
  void Name##Body(VM& vm, SocketInstance& s, SocketThread& w, Value&, unsigned argc, Value* argv) { \
    (void)vm;                                                                                      \
    if (!CanWrite(s)) return;                                                                      \
    if (!(Expression)) vm.RaiseMemoryError();                                                      \
  }                                                                                                \
  CALYXA_SOCKET_THUNK(Name)

CALYXA_SOCKET_WRITE(WriteBoolean, w.WriteBoolean(argc && argv[0].ToBoolean()))
CALYXA_SOCKET_WRITE(WriteByte, w.WriteInt8(SocketInt(argc, argv, 0)))
CALYXA_SOCKET_WRITE(WriteShort, w.WriteInt16(SocketInt(argc, argv, 0)))
CALYXA_SOCKET_WRITE(WriteInt, w.WriteInt32(SocketInt(argc, argv, 0)))
CALYXA_SOCKET_WRITE(WriteUnsignedInt, w.WriteInt32(int32_t(SocketUInt(argc, argv, 0))))
CALYXA_SOCKET_WRITE(WriteFloat, w.WriteFloat(float(SocketNumber(argc, argv, 0))))
CALYXA_SOCKET_WRITE(WriteDouble, w.WriteDouble(SocketNumber(argc, argv, 0)))

void WriteUTFBytesBody(VM& vm, SocketInstance& s, SocketThread& w, Value&, unsigned argc, Value* argv) {
  // Empty text writes nothing. A false result from WriteBytes becomes a memory error.
  if (!CanWrite(s)) return;
  const std::string text = SocketText(vm, argc, argv, 0);
  if (!text.empty() && !w.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()))) vm.RaiseMemoryError();
}
CALYXA_SOCKET_THUNK(WriteUTFBytes)

void WriteUTFBody(VM& vm, SocketInstance& s, SocketThread& w, Value&, unsigned argc, Value* argv) {
  if (!CanWrite(s)) return;
  const std::string text = SocketText(vm, argc, argv, 0);
  // The length must fit the two-byte prefix, so anything over 65535 bytes throws RangeError 1001
  // and writes nothing.
  if (text.size() > 65535) {
    vm.ThrowRangeError(VM::Error(vm, 1001));
    return;
  }
  // The low byte goes first, matching ReadUTF. A 300-byte string gets the prefix 0x2C 0x01.
  const uint8_t prefix[2] = {uint8_t(text.size() & 0xFF), uint8_t(text.size() >> 8)};
  if (!w.WriteBytes(prefix, 2) || (!text.empty() && !w.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())))) {
    vm.RaiseMemoryError();
  }
}
CALYXA_SOCKET_THUNK(WriteUTF)

void WriteMultiByteBody(VM& vm, SocketInstance& s, SocketThread& w, Value&, unsigned argc, Value* argv) {
  if (!CanWrite(s)) return;
  const std::string name = SocketText(vm, argc, argv, 1);
  ASString text = vm.GetBuiltin(0);
  // Only a value that is already a string is written. Other values are not converted and count as
  // empty text.
  if (argc && argv[0].IsString() && !argv[0].IsNullString()) text = argv[0].AsString();
  // Only UTF-8 and UTF-16 names are accepted. Any other name throws TypeError 1508 and writes
  // nothing.
  const CharSet set = CharSetOfName(name.c_str());
  if (set == CharSet::Utf8) {
    if (text.GetSize() && !w.WriteBytes(reinterpret_cast<const uint8_t*>(text.ToCStr()), text.GetSize())) vm.RaiseMemoryError();
  } else if (set == CharSet::Utf16) {
    ArrayBuf<uint8_t> units;
    if (!AppendUtf16(units, text) || (units.GetSize() && !w.WriteBytes(units.GetData(), uint32_t(units.GetSize())))) {
      vm.RaiseMemoryError();
    }
  } else {
    vm.ThrowTypeError(VM::Error(vm, 1508));
  }
}
CALYXA_SOCKET_THUNK(WriteMultiByte)

void WriteBytesBody(VM& vm, SocketInstance& s, SocketThread& w, Value&, unsigned argc, Value* argv) {
  if (!CanWrite(s)) return;
  ByteArrayInstance* source = argc ? AsByteArray(argv[0]) : nullptr;
  if (!source) return;
  uint32_t offset = SocketUInt(argc, argv, 1);
  // The offset is clamped to the source length before the count is checked. With a 10-byte source
  // and offset 4, a length of 0 writes 6 bytes, while a length of 7 throws RangeError 2006.
  if (offset > source->GetLength()) offset = source->GetLength();
  const uint32_t available = source->GetLength() - offset;
  uint32_t n = SocketUInt(argc, argv, 2);
  if (n == 0) n = available;
  if (available < n) {
    vm.ThrowRangeError(VM::Error(vm, 2006));
    return;
  }
  if (n && !w.WriteBytes(source->GetData() + offset, n)) vm.RaiseMemoryError();
}
CALYXA_SOCKET_THUNK(WriteBytes)

template <const char* Member>
void SocketStub(const MethodThunkEntry&, VM& vm, const Value&, Value&, unsigned, Value*) {
  // Logs a not-implemented line for Member and leaves result untouched.
  LogInstanceStub(vm, "Socket", Member);
}
// A template argument must name an object with static storage, so these are named arrays rather
// than literals.
constexpr char kSocketReadObject[] = "readObject";
constexpr char kSocketWriteObject[] = "writeObject";

// Each list gives the return type first and the parameter types after it, with nullptr meaning
// none. kSockConnect is therefore void connect(String, int), and kSockStringFromUInt is
// readUTFBytes(uint):String.
const ClassTypeRecord* const kSockNone[1] = {nullptr};
const ClassTypeRecord* const kSockUInt[2] = {&kUIntType, &kUIntType};
const ClassTypeRecord* const kSockInt[2] = {&kIntType, &kIntType};
const ClassTypeRecord* const kSockNumber[2] = {&kNumberType, &kNumberType};
const ClassTypeRecord* const kSockString[2] = {&kStringType, &kStringType};
const ClassTypeRecord* const kSockBoolean[2] = {&kBooleanType, &kBooleanType};
const ClassTypeRecord* const kSockConnect[3] = {nullptr, &kStringType, &kIntType};
const ClassTypeRecord* const kSockBytes[4] = {nullptr, &kByteArrayType, &kUIntType, &kUIntType};
const ClassTypeRecord* const kSockStringFromUInt[2] = {&kStringType, &kUIntType};
const ClassTypeRecord* const kSockMultiRead[3] = {&kStringType, &kUIntType, &kStringType};
const ClassTypeRecord* const kSockMultiWrite[3] = {nullptr, &kStringType, &kStringType};
// The two numbers are the fewest and the most arguments, as readBytes' PackMethod(0, 1, 3) shows
// for one required and two optional parameters. kSockAnyArgs allows any count.
constexpr uint32_t kSockGetter = PackMethod(MethodThunkEntry::Code_Getter, 0, 0);
constexpr uint32_t kSockSetter = PackMethod(MethodThunkEntry::Code_Setter, 1, 1);
constexpr uint32_t kSockNoArgs = PackMethod(0, 0, 0);
constexpr uint32_t kSockOneArg = PackMethod(0, 1, 1);
constexpr uint32_t kSockAnyArgs = PackMethod(0, 0, MethodThunkEntry::kMaxArgsAny, true);

// A getter and a setter share a name such as "endian", "objectEncoding" or "timeout", and their
// codes tell them apart. kSocketType takes its method count from this table's size.
const MethodThunkEntry kSocketMethods[] = {
    {&BytesAvailable, kSockUInt, "bytesAvailable", nullptr, kSockGetter, nullptr},
    {&BytesPending, kSockUInt, "bytesPending", nullptr, kSockGetter, nullptr},
    {&Connected, kSockBoolean, "connected", nullptr, kSockGetter, nullptr},
    {&EndianGet, kSockString, "endian", nullptr, kSockGetter, nullptr},
    {&EndianSet, kSockString, "endian", nullptr, kSockSetter, nullptr},
    {&LocalAddress, kSockString, "localAddress", nullptr, kSockGetter, nullptr},
    {&LocalPort, kSockInt, "localPort", nullptr, kSockGetter, nullptr},
    {&ObjectEncodingGet, kSockUInt, "objectEncoding", nullptr, kSockGetter, nullptr},
    {&ObjectEncodingSet, kSockUInt, "objectEncoding", nullptr, kSockSetter, nullptr},
    {&RemoteAddress, kSockString, "remoteAddress", nullptr, kSockGetter, nullptr},
    {&RemotePort, kSockInt, "remotePort", nullptr, kSockGetter, nullptr},
    {&TimeoutGet, kSockUInt, "timeout", nullptr, kSockGetter, nullptr},
    {&TimeoutSet, kSockUInt, "timeout", nullptr, kSockSetter, nullptr},
    {&Close, kSockNone, "close", nullptr, kSockNoArgs, nullptr},
    {&Connect, kSockConnect, "connect", nullptr, PackMethod(0, 2, 2), nullptr},
    {&Flush, kSockNone, "flush", nullptr, kSockNoArgs, nullptr},
    {&SocketStub<kSocketReadObject>, kUntypedArgs, "readObject", nullptr, kSockAnyArgs, nullptr},
    {&SocketStub<kSocketWriteObject>, kUntypedArgs, "writeObject", nullptr, kSockAnyArgs, nullptr},
    {&ReadBoolean, kSockBoolean, "readBoolean", nullptr, kSockNoArgs, nullptr},
    {&ReadByte, kSockInt, "readByte", nullptr, kSockNoArgs, nullptr},
    {&ReadUnsignedByte, kSockUInt, "readUnsignedByte", nullptr, kSockNoArgs, nullptr},
    {&ReadShort, kSockInt, "readShort", nullptr, kSockNoArgs, nullptr},
    {&ReadUnsignedShort, kSockUInt, "readUnsignedShort", nullptr, kSockNoArgs, nullptr},
    {&ReadInt, kSockInt, "readInt", nullptr, kSockNoArgs, nullptr},
    {&ReadUnsignedInt, kSockUInt, "readUnsignedInt", nullptr, kSockNoArgs, nullptr},
    {&ReadFloat, kSockNumber, "readFloat", nullptr, kSockNoArgs, nullptr},
    {&ReadDouble, kSockNumber, "readDouble", nullptr, kSockNoArgs, nullptr},
    {&ReadUTF, kSockString, "readUTF", nullptr, kSockNoArgs, nullptr},
    {&ReadUTFBytes, kSockStringFromUInt, "readUTFBytes", nullptr, kSockOneArg, nullptr},
    {&ReadMultiByte, kSockMultiRead, "readMultiByte", nullptr, PackMethod(0, 2, 2), nullptr},
    {&ReadBytes, kSockBytes, "readBytes", nullptr, PackMethod(0, 1, 3), nullptr},
    {&WriteBoolean, kSockBoolean, "writeBoolean", nullptr, kSockOneArg, nullptr},
    {&WriteByte, kSockInt, "writeByte", nullptr, kSockOneArg, nullptr},
    {&WriteShort, kSockInt, "writeShort", nullptr, kSockOneArg, nullptr},
    {&WriteInt, kSockInt, "writeInt", nullptr, kSockOneArg, nullptr},
    {&WriteUnsignedInt, kSockUInt, "writeUnsignedInt", nullptr, kSockOneArg, nullptr},
    {&WriteFloat, kSockNumber, "writeFloat", nullptr, kSockOneArg, nullptr},
    {&WriteDouble, kSockNumber, "writeDouble", nullptr, kSockOneArg, nullptr},
    {&WriteUTF, kSockString, "writeUTF", nullptr, kSockOneArg, nullptr},
    {&WriteUTFBytes, kSockString, "writeUTFBytes", nullptr, kSockOneArg, nullptr},
    {&WriteMultiByte, kSockMultiWrite, "writeMultiByte", nullptr, PackMethod(0, 2, 2), nullptr},
    {&WriteBytes, kSockBytes, "writeBytes", nullptr, PackMethod(0, 1, 3), nullptr},
};

// Every entry only reports that it is not implemented. XMLSocket instances are plain event
// dispatchers with no worker.
const MethodThunkEntry kXMLSocketMethods[] = {
    {&NotImplementedThunk, kUntypedArgs, "connected", nullptr, kSockGetter, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "close", nullptr, kSockAnyArgs, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "connect", nullptr, kSockAnyArgs, nullptr},
    {&NotImplementedThunk, kUntypedArgs, "send", nullptr, kSockAnyArgs, nullptr},
};

GcPtr<ClassTraits>& SocketFactory(GcPtr<ClassTraits>& out, VM& vm) {
  // NativeInstanceTraits<SocketInstance> makes each construction run SocketInstance's constructor,
  // which is where the worker is created.
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<SocketInstance>>(out, vm, kSocketClassInfo, 0);
}

GcPtr<ClassTraits>& XMLSocketFactory(GcPtr<ClassTraits>& out, VM& vm) {
  return BuildLibraryClass<ObjectClassTraits, NativeInstanceTraits<EventDispatcherInstance>>(out, vm, kXMLSocketClassInfo, 0);
}

}  // namespace socket_natives

using socket_natives::kSocketMethods;
using socket_natives::kXMLSocketMethods;
using socket_natives::SocketFactory;
using socket_natives::XMLSocketFactory;

// Both read and write bytes as a ByteArray does: scripts test them as data streams.
const ClassTypeRecord* const kSocketInterfaces[] = {&kIDataInputType, &kIDataOutputType, nullptr};

// The instance size and method count come from sizeof and std::size, so they follow the class and
// the table when either changes.
const ClassTypeRecord kSocketType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(SocketInstance)), 0, 0,
                                     uint16_t(std::size(kSocketMethods)), 0, "Socket", "flash.net", &kEventDispatcherType,
                                     kSocketInterfaces};
// Ties the type to its factory and its method table, which are the three pieces a Socket class is
// built from.
const ClassInfoRecord kSocketClassInfo = {&kSocketType, &SocketFactory, nullptr, nullptr, kSocketMethods, nullptr};

const ClassTypeRecord kXMLSocketType = {ClassTypeRecord::Flag_Present, uint16_t(sizeof(EventDispatcherInstance)), 0, 0,
                                        uint16_t(std::size(kXMLSocketMethods)), 0, "XMLSocket", "flash.net",
                                        &kEventDispatcherType, kNoInterfaces};
// The same wiring for XMLSocket, built on its stub table.
const ClassInfoRecord kXMLSocketClassInfo = {&kXMLSocketType, &XMLSocketFactory, nullptr, nullptr, kXMLSocketMethods, nullptr};

}  // namespace Calyxa::Orl::AS3
