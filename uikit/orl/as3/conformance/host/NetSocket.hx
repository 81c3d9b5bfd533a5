// A movie's TCP socket against the test's peer on 127.0.0.1: typed writes in both byte orders
// and a string, a string back, then the peer's last three bytes and its close: the bytes stay
// readable after "close", a read of four of them fails with EOFError and keeps them. Last a
// connect to the port the peer has given up, which reports "ioError" once its time-out passes, and
// one to a port the host has not allowed, which reports "securityError" at once. `connected`
// stays false until a connection exists.
import flash.errors.EOFError;
import flash.events.Event;
import flash.events.IOErrorEvent;
import flash.events.ProgressEvent;
import flash.events.SecurityErrorEvent;
import flash.net.Socket;
import flash.net.URLLoader;
import flash.net.URLRequest;
import flash.utils.Endian;

class NetSocket {
  static var port:Int;

  static function main() {
    var file = new URLLoader();
    file.addEventListener(Event.COMPLETE, function(_) {
      port = Std.parseInt(StringTools.trim(file.data));
      trace("port read");
      talk();
    });
    file.load(new URLRequest("port.txt"));
  }

  static function talk() {
    var s = new Socket();
    var gotString = false;
    s.addEventListener(Event.CONNECT, function(_) {
      trace("connect " + s.connected);
      s.writeInt(1);
      s.endian = Endian.LITTLE_ENDIAN;
      s.writeInt(1);
      s.writeUTF("ab");
      s.flush();
    });
    s.addEventListener(ProgressEvent.SOCKET_DATA, function(_) {
      if (!gotString && s.bytesAvailable >= 4) {
        gotString = true;
        trace("string " + s.readUTF());
      }
    });
    s.addEventListener(Event.CLOSE, function(_) {
      trace("close " + s.connected + " " + s.bytesAvailable);
      try {
        s.readInt();
        trace("read past the end");
      } catch (e:EOFError) {
        trace("eof " + s.bytesAvailable);
      }
      trace("bytes " + s.readUnsignedByte() + " " + s.readUnsignedByte() + " " + s.readUnsignedByte());
      refused();
    });
    s.addEventListener(IOErrorEvent.IO_ERROR, function(e:IOErrorEvent) trace("ioError " + e.text));
    s.connect("127.0.0.1", port);
    trace("connecting " + s.connected);
  }

  static function refused() {
    var s = new Socket();
    s.addEventListener(Event.CONNECT, function(_) trace("connected to a closed port"));
    s.addEventListener(IOErrorEvent.IO_ERROR, function(_) {
      trace("refused ioError " + s.connected);
      denied();
    });
    // A refused port is tried again until the time-out: a short one keeps the test short.
    s.timeout = 300;
    s.connect("127.0.0.1", port);
  }

  static function denied() {
    var s = new Socket();
    s.addEventListener(IOErrorEvent.IO_ERROR, function(_) trace("denied ioError"));
    s.addEventListener(SecurityErrorEvent.SECURITY_ERROR, function(_) trace("denied securityError " + s.connected));
    s.connect("127.0.0.1", port + 1);
  }
}
