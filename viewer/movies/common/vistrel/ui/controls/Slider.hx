package vistrel.ui.controls;

import flash.events.MouseEvent;
import vistrel.ui.Geometry;
import vistrel.ui.Host;
import vistrel.ui.Palette;
import vistrel.ui.Pen;
import vistrel.ui.logic.ControlMath;

/**
	A horizontal slider over minimum to maximum. Pressing anywhere on it moves the thumb there and
	drags it: each new value on the grid (when snapping) goes to the viewer as (callback, value).
	Host writes are kept as given and read back inside the range, so the order in which the host
	writes range and value does not matter; they never call back.
**/
class Slider extends Control {
	static inline var THUMB_W = 10.0;
	static inline var THUMB_H = 16.0;
	static inline var TRACK_H = 4.0;

	var callback:String;
	var low:Float = 0;
	var high:Float = 100;
	var raw:Float = 0;
	var snaps:Bool = false;
	var interval:Float = 0;
	var dragging:Bool = false;

	public function new(name:String, callback:String, w:Float, h:Float) {
		super(name, w, h);
		this.callback = callback;
		buttonMode = true;
		addEventListener(MouseEvent.MOUSE_DOWN, onDown);
		redraw();
	}

	@:flash.property public var minimum(get, set):Float;
	@:flash.property public var maximum(get, set):Float;
	@:flash.property public var value(get, set):Float;
	@:flash.property public var snapping(get, set):Bool;
	@:flash.property public var snapInterval(get, set):Float;

	function get_minimum():Float {
		return low;
	}

	function set_minimum(v:Float):Float {
		low = v;
		redraw();
		return v;
	}

	function get_maximum():Float {
		return high;
	}

	function set_maximum(v:Float):Float {
		high = v;
		redraw();
		return v;
	}

	function get_value():Float {
		return ControlMath.clamp(raw, low, high);
	}

	function set_value(v:Float):Float {
		raw = v;
		redraw();
		return get_value();
	}

	function get_snapping():Bool {
		return snaps;
	}

	function set_snapping(v:Bool):Bool {
		snaps = v == true;
		return snaps;
	}

	function get_snapInterval():Float {
		return interval;
	}

	function set_snapInterval(v:Float):Float {
		interval = v;
		return v;
	}

	override function set_enabled(v:Bool):Bool {
		if (v != true)
			endDrag();
		return super.set_enabled(v);
	}

	/** The thumb's travel: from half a thumb in from the left to half a thumb in from the right. **/
	function travel():Float {
		var t = boxWidth - THUMB_W;
		return t > 0 ? t : 0;
	}

	override function redraw() {
		var g = graphics;
		g.clear();
		var a = fillAlpha();
		// The whole box takes the pointer, the track being thin.
		g.beginFill(Palette.TRACK, 0);
		g.drawRect(0, 0, boxWidth, boxHeight);
		g.endFill();
		var midY = boxHeight / 2;
		var thumbX = travel() * ControlMath.fraction(get_value(), low, high);
		g.beginFill(Palette.TRACK, a);
		g.drawRect(THUMB_W / 2, midY - TRACK_H / 2, travel(), TRACK_H);
		g.endFill();
		if (thumbX > 0) {
			g.beginFill(Palette.ACCENT, a);
			g.drawRect(THUMB_W / 2, midY - TRACK_H / 2, thumbX, TRACK_H);
			g.endFill();
		}
		g.lineStyle(1, Palette.BORDER, a);
		g.beginFill(hover || dragging ? Palette.FACE_HOVER : Palette.FACE, a);
		g.drawRoundRect(thumbX + 0.5, midY - THUMB_H / 2, THUMB_W - 1, THUMB_H, 4, 4);
		g.endFill();
		Pen.off(g);
	}

	/** The value under a window x, snapped when snapping is on. **/
	function valueAtWindowX(wx:Float):Float {
		var t = travel();
		var f = t > 0 ? (Geometry.localX(this, wx) - THUMB_W / 2) / t : 0;
		var v = ControlMath.valueAt(f, low, high);
		return ControlMath.sliderValue(v, low, high, snaps, interval);
	}

	function onDown(e:MouseEvent) {
		if (!isEnabled || stage == null)
			return;
		dragging = true;
		stage.addEventListener(MouseEvent.MOUSE_MOVE, onMove);
		stage.addEventListener(MouseEvent.MOUSE_UP, onUp);
		moveTo(e.stageX);
	}

	function onMove(e:MouseEvent) {
		moveTo(e.stageX);
	}

	function onUp(e:MouseEvent) {
		moveTo(e.stageX);
		endDrag();
	}

	/** Ends a drag: the listeners go, so that an idle slider runs no script. **/
	public function endDrag() {
		if (!dragging)
			return;
		dragging = false;
		var s = flash.Lib.current.stage;
		if (s != null) {
			s.removeEventListener(MouseEvent.MOUSE_MOVE, onMove);
			s.removeEventListener(MouseEvent.MOUSE_UP, onUp);
		}
		redraw();
	}

	function moveTo(wx:Float) {
		var v = valueAtWindowX(wx);
		if (v == get_value())
			return;
		raw = v;
		redraw();
		Host.notifyWith(callback, v);
	}
}
