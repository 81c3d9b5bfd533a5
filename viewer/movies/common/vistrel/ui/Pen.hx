package vistrel.ui;

import flash.display.Graphics;

/**
	Ends the outline of what is drawn next. The player keeps the line on when `lineStyle` has no
	argument; a line of alpha 0 is off in every player, so outlines end here.
**/
class Pen {
	public static function off(g:Graphics) {
		g.lineStyle(Math.NaN, 0, 0);
	}
}
