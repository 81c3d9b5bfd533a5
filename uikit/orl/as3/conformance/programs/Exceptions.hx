// Exceptions: throwing strings, ints, class instances and enum values; catches chosen by type in
// order; rethrow; unwinding through several calls; and cleanup that runs on every way out.
class AppError {
  public var code:Int;

  public function new(code:Int) {
    this.code = code;
  }

  public function toString():String {
    return "AppError " + code;
  }
}

class NotFound extends AppError {
  public var what:String;

  public function new(what:String) {
    super(404);
    this.what = what;
  }
}

class Failure extends haxe.Exception {
  public var detail:Int;

  public function new(message:String, detail:Int, ?previous:haxe.Exception) {
    super(message, previous);
    this.detail = detail;
  }
}

enum Problem {
  Timeout(ms:Int);
  Refused;
}

class Exceptions {
  static var cleanups = 0;

  static function classify(kind:Int):String {
    try {
      switch (kind) {
        case 0: throw "text";
        case 1: throw 42;
        case 2: throw new NotFound("page");
        case 3: throw new AppError(500);
        case 4: throw Timeout(30);
        case 5: throw new Failure("bad input", 7);
        default: return "none";
      }
    } catch (e:String) {
      return "string " + e;
    } catch (e:Int) {
      return "int " + (e + 1);
    } catch (e:NotFound) {
      return "not found " + e.what + " " + e.code;
    } catch (e:AppError) {
      return "app " + e.code;
    } catch (e:Problem) {
      return switch (e) {
        case Timeout(ms): "timeout " + ms;
        case Refused: "refused";
      }
    } catch (e:Failure) {
      return "failure " + e.message + " " + e.detail;
    }
  }

  static function depth(n:Int):Int {
    if (n == 0) throw new AppError(n);
    return depth(n - 1) + 1;
  }

  static function guarded(fail:Bool, log:Array<String>):Int {
    log.push("open");
    try {
      if (fail) throw "failed";
      log.push("work");
    } catch (e:Dynamic) {
      log.push("close");
      cleanups++;
      throw e;
    }
    log.push("close");
    cleanups++;
    return log.length;
  }

  static function main() {
    for (k in 0...7) trace(classify(k));

    try {
      depth(5);
      trace("not reached");
    } catch (e:AppError) {
      trace("unwound to " + e.code);
    }

    var log = [];
    trace(guarded(false, log) + " " + log.join(","));
    log = [];
    try {
      guarded(true, log);
    } catch (e:String) {
      trace("rethrown " + e + " " + log.join(","));
    }
    trace(cleanups);

    try {
      try {
        throw new NotFound("inner");
      } catch (e:NotFound) {
        trace("inner caught " + e.what);
        throw new AppError(e.code + 1);
      }
    } catch (e:AppError) {
      trace("outer caught " + e.code + " " + Std.isOfType(e, NotFound));
    }

    try {
      throw Refused;
    } catch (e:Dynamic) {
      trace("dynamic " + Std.string(e) + " " + (e == Refused));
    }

    try {
      throw new AppError(1);
    } catch (e:Dynamic) {
      trace("dynamic " + Std.string(e));
    }

    try {
      throw "plain";
    } catch (e:haxe.Exception) {
      trace("wrapped " + e.message);
    }

    try {
      try {
        throw new Failure("first", 1);
      } catch (e:Failure) {
        throw new Failure("second", 2, e);
      }
    } catch (e:Failure) {
      trace(e.message + " after " + e.previous.message + " " + e.detail);
    }

    var results = [];
    for (i in 0...5) {
      try {
        if (i % 2 == 1) throw i;
        results.push("ok" + i);
      } catch (n:Int) {
        results.push("odd" + n);
        continue;
      }
      results.push("after" + i);
    }
    trace(results.join(" "));

    var count = 0;
    while (true) {
      try {
        count++;
        if (count == 3) throw "stop";
      } catch (e:String) {
        break;
      }
    }
    trace("loop left at " + count);
    trace("end");
  }
}
