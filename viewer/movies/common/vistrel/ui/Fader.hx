package vistrel.ui;

import flash.display.DisplayObject;
import flash.events.Event;

/**
	Shows and hides a movie's content by fading it over a few frames. Show and Hide are
	idempotent, Toggle flips where the content is heading; a hide ends with every piece's
	`visible` false, so that nothing is left for the viewer's hit test. The frame listener exists
	only while a fade runs: an idle movie runs no script.
**/
class Fader {
	public static inline var FRAMES = 6;

	var pieces:Array<DisplayObject>;
	var shown:Bool = true;
	var level:Float = 1;
	var running:Bool = false;
	var onHide:Void->Void;

	/** onHide runs when a hide begins (to close pop-ups). **/
	public function new(pieces:Array<DisplayObject>, ?onHide:Void->Void) {
		this.pieces = pieces;
		this.onHide = onHide;
	}

	public function isShown():Bool {
		return shown;
	}

	public function show() {
		if (shown)
			return;
		shown = true;
		for (p in pieces)
			p.visible = true;
		start();
	}

	public function hide() {
		if (!shown)
			return;
		shown = false;
		if (onHide != null)
			onHide();
		start();
	}

	public function toggle() {
		if (shown)
			hide();
		else
			show();
	}

	function start() {
		if (!running) {
			running = true;
			flash.Lib.current.addEventListener(Event.ENTER_FRAME, step);
		}
		apply();
	}

	function step(_:Event) {
		level += (shown ? 1 : -1) / FRAMES;
		if (level >= 1 - 1e-9 || level <= 1e-9) {
			level = shown ? 1 : 0;
			running = false;
			flash.Lib.current.removeEventListener(Event.ENTER_FRAME, step);
		}
		apply();
	}

	function apply() {
		for (p in pieces) {
			p.alpha = level;
			if (!running && !shown)
				p.visible = false;
		}
	}
}
