package vistrel.ui;

import flash.display.Graphics;

/**
	The HUD's icons, drawn with lines and fills into a 28 x 24 box at (x, y). Names: "open",
	"settings", "frameall", "rewind", "stepback", "play", "pause", "stepforward", "fastforward",
	"loop", "overlay", "lights", "tessellation", "arrow" (a small pop-up arrow).
**/
class Icons {
	public static function draw(g:Graphics, name:String, x:Float, y:Float, color:Int, alpha:Float) {
		switch (name) {
			case "open":
				g.lineStyle(1.5, color, alpha);
				g.moveTo(x + 9, y + 4);
				g.lineTo(x + 16, y + 4);
				g.lineTo(x + 20, y + 8);
				g.lineTo(x + 20, y + 20);
				g.lineTo(x + 9, y + 20);
				g.lineTo(x + 9, y + 4);
				g.moveTo(x + 16, y + 4);
				g.lineTo(x + 16, y + 8);
				g.lineTo(x + 20, y + 8);
				Pen.off(g);
			case "settings":
				g.beginFill(color, alpha);
				g.drawCircle(x + 14, y + 12, 6);
				g.endFill();
				for (i in 0...8) {
					var a = i * Math.PI / 4;
					var cx = x + 14 + Math.cos(a) * 7.5;
					var cy = y + 12 + Math.sin(a) * 7.5;
					g.beginFill(color, alpha);
					g.drawCircle(cx, cy, 1.8);
					g.endFill();
				}
				g.beginFill(Palette.FACE, 1);
				g.drawCircle(x + 14, y + 12, 2.5);
				g.endFill();
			case "frameall":
				g.lineStyle(1.5, color, alpha);
				corner(g, x + 7, y + 5, 1, 1);
				corner(g, x + 21, y + 5, -1, 1);
				corner(g, x + 7, y + 19, 1, -1);
				corner(g, x + 21, y + 19, -1, -1);
				Pen.off(g);
				g.beginFill(color, alpha);
				g.drawRect(x + 11, y + 9, 6, 6);
				g.endFill();
			case "rewind":
				bar(g, x + 7, y, color, alpha);
				triangle(g, x + 17, y, -1, color, alpha);
				triangle(g, x + 23, y, -1, color, alpha);
			case "stepback":
				bar(g, x + 9, y, color, alpha);
				triangle(g, x + 19, y, -1, color, alpha);
			case "play":
				triangle(g, x + 10, y, 1, color, alpha, 10);
			case "pause":
				g.beginFill(color, alpha);
				g.drawRect(x + 9, y + 6, 3.5, 12);
				g.drawRect(x + 15.5, y + 6, 3.5, 12);
				g.endFill();
			case "stepforward":
				triangle(g, x + 9, y, 1, color, alpha);
				bar(g, x + 17, y, color, alpha);
			case "fastforward":
				triangle(g, x + 5, y, 1, color, alpha);
				triangle(g, x + 11, y, 1, color, alpha);
				bar(g, x + 19, y, color, alpha);
			case "loop":
				g.lineStyle(1.5, color, alpha);
				g.moveTo(x + 9, y + 14);
				g.lineTo(x + 9, y + 8);
				g.lineTo(x + 19, y + 8);
				g.moveTo(x + 19, y + 10);
				g.lineTo(x + 19, y + 16);
				g.lineTo(x + 9, y + 16);
				Pen.off(g);
				g.beginFill(color, alpha);
				g.moveTo(x + 18, y + 5);
				g.lineTo(x + 22, y + 8);
				g.lineTo(x + 18, y + 11);
				g.lineTo(x + 18, y + 5);
				g.moveTo(x + 10, y + 13);
				g.lineTo(x + 6, y + 16);
				g.lineTo(x + 10, y + 19);
				g.lineTo(x + 10, y + 13);
				g.endFill();
			case "overlay":
				g.lineStyle(1.2, color, alpha);
				g.moveTo(x + 14, y + 4);
				g.lineTo(x + 22, y + 19);
				g.lineTo(x + 6, y + 19);
				g.lineTo(x + 14, y + 4);
				g.moveTo(x + 10, y + 11.5);
				g.lineTo(x + 18, y + 11.5);
				g.lineTo(x + 14, y + 19);
				g.lineTo(x + 10, y + 11.5);
				Pen.off(g);
			case "lights":
				g.beginFill(color, alpha);
				g.drawCircle(x + 14, y + 10, 5.5);
				g.drawRect(x + 11.5, y + 15, 5, 4);
				g.endFill();
				g.beginFill(Palette.FACE, 1);
				g.drawRect(x + 11.5, y + 16.5, 5, 1);
				g.endFill();
			case "tessellation":
				g.beginFill(color, alpha * 0.35);
				g.moveTo(x + 14, y + 4);
				g.lineTo(x + 22, y + 19);
				g.lineTo(x + 6, y + 19);
				g.lineTo(x + 14, y + 4);
				g.endFill();
				g.lineStyle(1, color, alpha);
				g.moveTo(x + 14, y + 4);
				g.lineTo(x + 22, y + 19);
				g.lineTo(x + 6, y + 19);
				g.lineTo(x + 14, y + 4);
				g.moveTo(x + 10, y + 11.5);
				g.lineTo(x + 18, y + 11.5);
				g.lineTo(x + 14, y + 19);
				g.lineTo(x + 10, y + 11.5);
				g.moveTo(x + 8, y + 15.25);
				g.lineTo(x + 12, y + 15.25);
				g.moveTo(x + 16, y + 15.25);
				g.lineTo(x + 20, y + 15.25);
				Pen.off(g);
			case "arrow":
				g.beginFill(color, alpha);
				g.moveTo(x, y);
				g.lineTo(x + 7, y);
				g.lineTo(x + 3.5, y + 4);
				g.lineTo(x, y);
				g.endFill();
			default:
		}
	}

	static function corner(g:Graphics, x:Float, y:Float, dx:Float, dy:Float) {
		g.moveTo(x, y + 4 * dy);
		g.lineTo(x, y);
		g.lineTo(x + 4 * dx, y);
	}

	static function bar(g:Graphics, x:Float, y:Float, color:Int, alpha:Float) {
		g.beginFill(color, alpha);
		g.drawRect(x, y + 7, 2, 10);
		g.endFill();
	}

	/** A triangle 12 high whose flat side is at x, pointing right (dir 1) or left (-1). **/
	static function triangle(g:Graphics, x:Float, y:Float, dir:Float, color:Int, alpha:Float, width:Float = 6) {
		g.beginFill(color, alpha);
		g.moveTo(x, y + 6);
		g.lineTo(x + dir * width, y + 12);
		g.lineTo(x, y + 18);
		g.lineTo(x, y + 6);
		g.endFill();
	}
}
