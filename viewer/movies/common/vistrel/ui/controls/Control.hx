package vistrel.ui.controls;

import flash.display.Sprite;
import flash.events.MouseEvent;
import vistrel.ui.Palette;
import vistrel.ui.Pen;

/**
	Base of the interactive controls: a named sprite that draws itself into a box of its own units
	(the movie scales it), with a host-visible `enabled` and a pointer-over look.

	A control's own alpha belongs to the movie's show and hide animation: a disabled control
	draws its fills at a lower opacity instead. Everything a control draws lies inside its box,
	except an open pop-up, so that the viewer's hit test finds the control and nothing around it.
**/
class Control extends Sprite {
	var boxWidth:Float;
	var boxHeight:Float;
	var isEnabled:Bool = true;
	var hover:Bool = false;

	public function new(name:String, w:Float, h:Float) {
		super();
		this.name = name;
		boxWidth = w;
		boxHeight = h;
		addEventListener(MouseEvent.ROLL_OVER, onRollOver);
		addEventListener(MouseEvent.ROLL_OUT, onRollOut);
	}

	@:flash.property public var enabled(get, set):Bool;

	function get_enabled():Bool {
		return isEnabled;
	}

	function set_enabled(v:Bool):Bool {
		isEnabled = v == true;
		mouseEnabled = isEnabled;
		mouseChildren = isEnabled;
		if (!isEnabled)
			hover = false;
		redraw();
		return isEnabled;
	}

	/** Gives the control a new box (its own units) and draws it again. **/
	public function setSize(w:Float, h:Float) {
		boxWidth = w;
		boxHeight = h;
		redraw();
	}

	/** The opacity of the control's fills: lower while disabled. **/
	function fillAlpha():Float {
		return isEnabled ? 1 : Palette.DISABLED_ALPHA;
	}

	function faceColor():Int {
		return hover ? Palette.FACE_HOVER : Palette.FACE;
	}

	/** A rounded face over the whole box, with its outline. **/
	function drawFace(color:Int) {
		var g = graphics;
		g.lineStyle(1, Palette.BORDER, fillAlpha());
		g.beginFill(color, fillAlpha());
		g.drawRoundRect(0.5, 0.5, boxWidth - 1, boxHeight - 1, 6, 6);
		g.endFill();
		Pen.off(g);
	}

	function redraw() {}

	function onRollOver(_:MouseEvent) {
		if (!isEnabled)
			return;
		hover = true;
		redraw();
	}

	function onRollOut(_:MouseEvent) {
		hover = false;
		redraw();
	}
}
