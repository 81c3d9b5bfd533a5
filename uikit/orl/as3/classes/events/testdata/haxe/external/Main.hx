// ExternalInterface as the viewer's movies use it. Played on its own (the twin run) the movie has
// no handler: available is false and a call answers undefined. The external-interface test plays
// it again with a recording handler and presses "root.Press" from the host, whose function calls
// the host with one argument, with twelve of every kind, and with none; the host's answer to the
// first comes back through the return slot, and the host calls "root.Nested" and "root.Throw"
// (whose exception stays in the movie) from inside the second.
import flash.display.Sprite;
import flash.external.ExternalInterface;

class Main {
	static function out(s:Dynamic) {
		flash.Lib.trace(Std.string(s));
	}

	static function main() {
		out("available " + ExternalInterface.available);
		// The second registration of a name wins.
		ExternalInterface.addCallback("root.Press", function() out("replaced"));
		ExternalInterface.addCallback("root.Press", press);
		ExternalInterface.addCallback("root.Nested", function(x:Dynamic) {
			out("nested " + x);
			return "n";
		});
		ExternalInterface.addCallback("root.Throw", function() {
			throw "thrown";
		});
		var answer:Dynamic = ExternalInterface.call("Probe", 1);
		out("probe " + (answer == null));
		// Neither is supported: each logs a warning and answers its fixed value.
		out("objectID " + ExternalInterface.objectID + " " + ExternalInterface.marshallExceptions);
		out("end");
	}

	static function press():Dynamic {
		out("first " + ExternalInterface.call("OnPlayBtnPress", 1));
		var s = new Sprite();
		var nothing:Dynamic = untyped __global__["undefined"];
		ExternalInterface.call("Kinds", 7, 2.5, "txt", true, null, nothing, [1, 2], {a: 1}, s, press, -3, 4294967295.0);
		Reflect.callMethod(ExternalInterface, Reflect.field(ExternalInterface, "call"), []);
		out("pressed");
		return "done";
	}
}
