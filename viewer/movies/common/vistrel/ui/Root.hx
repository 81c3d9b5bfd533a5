package vistrel.ui;

/**
	The root functions every movie offers the viewer: "root.Initialize", "root.Resize",
	"root.SetDPI", "root.SetScale", "root.Show", "root.Hide" and "root.Toggle". The document class
	that haxe makes is sealed, so they are registered as callbacks under their whole paths, which
	the viewer's calls find first.

	The stage does not scale the movie: the movie lays itself out for the window it is told of,
	1024 x 768 until the first Resize.
**/
class Root {
	public static var windowWidth(default, null):Float = 1024;
	public static var windowHeight(default, null):Float = 768;
	public static var scale(default, null):Float = 1;
	public static var dpi(default, null):Float = 72;
	public static var flag(default, null):Int = 0;

	static var screen:Screen;

	public static function start(s:Screen) {
		screen = s;
		var stage = flash.Lib.current.stage;
		if (stage != null) {
			// StageScaleMode.NO_SCALE and StageAlign.TOP_LEFT by their values: no constant class is looked up.
			stage.scaleMode = cast "noScale";
			stage.align = cast "TL";
		}
		Host.offer("root.Initialize", initialize);
		Host.offer("root.Resize", resize);
		Host.offer("root.SetDPI", setDpi);
		Host.offer("root.SetScale", setScale);
		Host.offer("root.Show", show);
		Host.offer("root.Hide", hide);
		Host.offer("root.Toggle", toggle);
		screen.layout(windowWidth, windowHeight, scale);
	}

	static function number(v:Dynamic):Float {
		if (v == null)
			return Math.NaN;
		var f:Float = v;
		return f;
	}

	static function initialize(?value:Dynamic) {
		var f = number(value);
		flag = Math.isFinite(f) ? Std.int(f) : 0;
	}

	/** A window of w x h pixels; a size that is not a positive number is ignored. **/
	static function resize(?w:Dynamic, ?h:Dynamic) {
		var fw = number(w), fh = number(h);
		if (!(fw > 0) || !(fh > 0) || !Math.isFinite(fw) || !Math.isFinite(fh))
			return;
		windowWidth = fw;
		windowHeight = fh;
		screen.layout(windowWidth, windowHeight, scale);
	}

	static function setDpi(?value:Dynamic) {
		var f = number(value);
		if (f > 0 && Math.isFinite(f))
			dpi = f;
	}

	/** The interface scale, 0.25 to 4; a value that is not a number keeps the current one. **/
	static function setScale(?value:Dynamic) {
		var f = number(value);
		if (Math.isNaN(f))
			return;
		scale = vistrel.ui.logic.Layout.userScale(f);
		screen.layout(windowWidth, windowHeight, scale);
	}

	static function show() {
		screen.show();
	}

	static function hide() {
		screen.hide();
	}

	static function toggle() {
		screen.toggle();
	}
}
