// The input, status and device event classes of flash.events as scripts meet them: each
// constructed with few, all and wrong arguments, its fields written and read, its toString and
// the fields of its clone. node has no flash.events: expected.txt is written by hand from the
// ActionScript 3 reference, and from the kit's own rules where it departs from it on purpose
// (a MouseEvent bubbles by default; a KeyboardEvent keeps 8 bits of charCode; IMEEvent and
// DataEvent are stubs). Constructors are called through Type.createInstance so that exactly the
// arguments written reach them.
import flash.display.Sprite;
import flash.events.*;

class Main {
	static function out(s:Dynamic) {
		flash.Lib.trace(Std.string(s));
	}

	static function make(cl:Class<Dynamic>, args:Array<Dynamic>):Dynamic {
		return Type.createInstance(cl, args);
	}

	static function err(f:Void->Void):String {
		try {
			f();
			return "no error";
		} catch (e:flash.errors.Error) {
			return Type.getClassName(Type.getClass(e)) + " " + e.errorID;
		}
	}

	static function name(v:Dynamic):String {
		return v == null ? "null" : Type.getClassName(Type.getClass(v));
	}

	static function main() {
		mouse();
		keyboard();
		focusAndText();
		errors();
		status();
		devices();
		out("end");
	}

	static function mouse() {
		var m:Dynamic = make(MouseEvent, ["click"]);
		out("mouse " + m.bubbles + " " + m.cancelable + " " + m.localX + " " + m.buttonDown + " " + m.delta);
		out("mouse bubbles " + make(MouseEvent, ["click", false]).bubbles);
		var all:Dynamic = make(MouseEvent, ["mouseDown", true, true, 10.3, -7, null, true, false, true, true, 3]);
		out(all.toString());
		var s = new Sprite();
		out("related " + name(make(MouseEvent, ["x", true, false, 0, 0, s]).relatedObject) + " "
			+ name(make(MouseEvent, ["x", true, false, 0, 0, "s"]).relatedObject));
		m.localX = 10.3;
		out("localX " + m.localX + " " + (m.localX == 10.3 * 20 * 0.05));
		m.controlKey = true;
		out("control " + m.ctrlKey + " " + m.commandKey + " " + m.controlKey);
		m.commandKey = false;
		out("command " + m.ctrlKey);
		m.buttonDown = true;
		out("buttonDown " + m.buttonDown);
		m.buttonDown = false;
		m.delta = -2;
		m.altKey = true;
		m.shiftKey = true;
		m.relatedObject = s;
		var c:Dynamic = m.clone();
		out("clone " + name(c) + " " + c.type + " " + c.bubbles + " " + c.localX + " " + c.buttonDown + " " + c.delta + " " + c.altKey
			+ " " + c.shiftKey + " " + c.ctrlKey + " " + name(c.relatedObject));
		out("stage " + m.stageX + " " + m.stageY + " " + m.clickCount);
		m.updateAfterEvent();
		out(err(function() make(MouseEvent, [])));
		out(MouseEvent.ROLL_OVER + " " + Reflect.field(MouseEvent, "MIDDLE_MOUSE_UP") + " " + Reflect.field(MouseEvent, "CONTEXT_MENU"));
	}

	static function keyboard() {
		var k:Dynamic = make(KeyboardEvent, ["keyDown"]);
		out("key " + k.bubbles + " " + k.cancelable + " " + k.keyLocation + " " + k.charCode + " " + k.keyCode);
		out(err(function() make(KeyboardEvent, ["keyPress"])));
		out(err(function() make(KeyboardEvent, [])));
		out("charCode " + make(KeyboardEvent, ["keyUp", true, false, 0x141, 65]).charCode);
		var all:Dynamic = make(KeyboardEvent, ["keyUp", false, true, 97, 65, 2, true, true, false, false, false]);
		out(all.toString());
		out("keys " + all.ctrlKey + " " + all.altKey + " " + all.shiftKey + " " + all.controlKey + " " + all.commandKey);
		var ctrl:Dynamic = make(KeyboardEvent, ["keyDown", true, false, 0, 0, 0, false, false, false, false, true]);
		out("controlKey argument " + ctrl.ctrlKey);
		k.controlKey = true;
		out("control " + k.ctrlKey + " " + k.commandKey);
		k.keyLocation = 3;
		out("location " + k.keyLocation);
		k.keyLocation = untyped 4294967295;
		out("location " + k.keyLocation + " " + k.keyLocation);
		var plain:Dynamic = make(KeyboardEvent, ["keyDown"]);
		plain.keyLocation = untyped 4294967295;
		out("location " + plain.keyLocation);
		k.charCode = 0x1F600;
		k.keyCode = 13;
		k.shiftKey = true;
		var c:Dynamic = k.clone();
		out("clone " + name(c) + " " + c.charCode + " " + c.keyCode + " " + c.keyLocation + " " + c.ctrlKey + " " + c.shiftKey);
		k.updateAfterEvent();
		out(KeyboardEvent.KEY_DOWN + " " + KeyboardEvent.KEY_UP);
	}

	static function focusAndText() {
		var f:Dynamic = make(FocusEvent, ["focusIn"]);
		out("focus " + f.bubbles + " " + f.cancelable + " [" + f.direction + "] " + f.shiftKey + " " + f.keyCode);
		var s = new Sprite();
		var all:Dynamic = make(FocusEvent, ["focusOut", true, false, s, true, 9]);
		out(all.toString());
		var c:Dynamic = all.clone();
		out("clone " + name(c) + " " + name(c.relatedObject) + " " + c.shiftKey + " " + c.keyCode);
		out("related " + name(make(FocusEvent, ["focusIn", false, false, 5]).relatedObject));
		out(FocusEvent.KEY_FOCUS_CHANGE + " " + FocusEvent.MOUSE_FOCUS_CHANGE);

		var t:Dynamic = make(TextEvent, ["link", true, true, "hi"]);
		out(t.toString());
		t.text = 12;
		var tc:Dynamic = t.clone();
		out("clone " + name(tc) + " " + tc.text + " " + tc.bubbles + " " + tc.cancelable);
		out("text " + make(TextEvent, ["textInput"]).text.length + " " + make(TextEvent, ["textInput"]).bubbles);
		out(err(function() make(TextEvent, [])));

		var ime:Dynamic = make(IMEEvent, ["imeComposition", true, false, "abc"]);
		out("ime " + ime.type + " " + ime.bubbles + " " + ime.text + " [" + ime.toString() + "] " + ime.clone());
		var d:Dynamic = make(DataEvent, ["data", false, false, "payload"]);
		var data:Dynamic = d.data;
		out("data " + data + " " + d.text + " " + name(d) + " " + DataEvent.UPLOAD_COMPLETE_DATA);
	}

	static function errors() {
		var plain:Dynamic = make(ErrorEvent, ["error", false, false, "x"]);
		out("error " + plain.text + " " + plain.errorID);
		var five:Dynamic = make(ErrorEvent, ["error", false, false, 5]);
		out(five.toString());
		var half:Dynamic = make(ErrorEvent, ["error", true, false, 5.5]);
		out("half " + half.text + " " + half.errorID);
		var c:Dynamic = five.clone();
		out("clone " + name(c) + " " + c.text + " " + c.errorID);

		var io:Dynamic = make(IOErrorEvent, ["ioError", true, false, "bad", 7]);
		out(io.toString());
		out("io " + io.errorID + " " + io.text);
		io.text = "worse";
		var ic:Dynamic = io.clone();
		out("clone " + name(ic) + " " + ic.text + " " + ic.errorID);
		out(IOErrorEvent.IO_ERROR);

		var sec:Dynamic = make(SecurityErrorEvent, ["securityError", false, false, 3]);
		out("security " + name(sec) + " " + sec.text + " " + sec.errorID);
		var async:Dynamic = make(AsyncErrorEvent, ["asyncError", false, false, "late"]);
		out("async " + async.error + " " + async.text);
		async.error = new flash.errors.Error("boom");
		out("async " + name(async.error) + " " + async.error.message);
	}

	static function status() {
		var p:Dynamic = make(ProgressEvent, ["progress", false, false, 4294967296.0, 10]);
		out(p.toString());
		p.bytesLoaded = 4294967301.0;
		out("loaded " + p.bytesLoaded);
		p.bytesLoaded = 1.9;
		out("loaded " + p.bytesLoaded);
		p.bytesLoaded = -1;
		out("loaded " + p.bytesLoaded);
		p.bytesTotal = 5e15;
		var pc:Dynamic = p.clone();
		out("clone " + name(pc) + " " + pc.bytesLoaded + " " + pc.bytesTotal);

		var n:Dynamic = make(NetStatusEvent, ["netStatus", false, false, "c1", "l1"]);
		var i1:Dynamic = n.info;
		var i2:Dynamic = n.info;
		out("info " + (i1 == i2) + " " + i1.code + " " + i1.level + " " + i2.code + " " + i2.level);
		n.info = {level: "l2"};
		out("info " + n.info.code + " " + n.info.level);
		n.info = {code: 4, level: null};
		out("info " + n.info.code + " " + n.info.level);
		out(err(function() n.info = null));
		out(n.toString());
		var nc:Dynamic = n.clone();
		out("clone " + name(nc) + " " + nc.info.code);

		var st:Dynamic = make(StatusEvent, ["status", true, false, "Code.x", "warning"]);
		out(st.toString());
		st.code = "Code.y";
		out("clone " + st.clone().code + " " + st.clone().level);

		var t:Dynamic = make(TimerEvent, ["timer", false, false, 99]);
		out(t.toString());
		out("clone " + name(t.clone()) + " " + TimerEvent.TIMER_COMPLETE);
		t.updateAfterEvent();

		var h:Dynamic = make(HTTPStatusEvent, ["httpStatus"]);
		var code:Dynamic = h.status;
		out("named " + code + " " + name(h) + " " + name(make(SyncEvent, ["sync"])) + " " + name(make(FullScreenEvent, ["fullScreen"])) + " "
			+ name(make(ContextMenuEvent, ["menuSelect"])) + " " + Std.isOfType(make(FullScreenEvent, ["fullScreen"]), ActivityEvent));
		out(HTTPStatusEvent.HTTP_RESPONSE_STATUS + " " + ContextMenuEvent.MENU_ITEM_SELECT + " " + SyncEvent.SYNC);
	}

	static function devices() {
		var a:Dynamic = make(AccelerometerEvent, ["update"]);
		out("accel " + a.timestamp + " " + a.accelerationX + " " + a.accelerationY + " " + a.accelerationZ);
		var a5:Dynamic = make(AccelerometerEvent, ["update", false, false, 5, 0.25]);
		out("accel " + a5.timestamp + " " + a5.accelerationX + " " + a5.accelerationY + " " + a5.accelerationZ);
		var full:Dynamic = make(AccelerometerEvent, ["update", true, false, 1, 2, 3, 4]);
		out(full.toString());
		var dispatcher = new EventDispatcher();
		dispatcher.addEventListener("update", function(e:Event) out("heard " + name(e)));
		dispatcher.dispatchEvent(full);
		dispatcher.dispatchEvent(full);
		var ac:Dynamic = full.clone();
		out("clone " + name(ac) + " " + ac.accelerationZ + " " + ac.timestamp);

		var g:Dynamic = make(GeolocationEvent, ["update", false, false, 77]);
		out("geo " + g.timestamp + " " + g.latitude + " " + g.heading);
		var gall:Dynamic = make(GeolocationEvent, ["update", false, false, 8, 7, 6, 5, 4, 3, 2, 1]);
		out(gall.toString());
		gall.speed = 9.5;
		out("clone " + name(gall.clone()) + " " + gall.clone().speed);

		var o:Dynamic = make(StageOrientationEvent, ["orientationChange", false, false, null, "rotatedLeft"]);
		out("orientation " + o.beforeOrientation + " " + o.afterOrientation);
		var o3:Dynamic = make(StageOrientationEvent, ["orientationChanging", false, false, 3]);
		out(o3.toString());
		out("clone " + name(o3.clone()) + " " + o3.clone().beforeOrientation);
		out(StageOrientation.ROTATED_LEFT + " " + StageOrientation.UPSIDE_DOWN + " " + StageOrientationEvent.ORIENTATION_CHANGE);

		var life:Dynamic = make(AppLifecycleEvent, ["onPause", false, false, "running"]);
		out("life " + life.status + " " + life.toString());
		out("clone " + name(life.clone()) + " " + AppLifecycleEvent.ONRESUME);
	}
}
