import flash.display.MovieClip;
import flash.display.Sprite;
import flash.events.MouseEvent;
import flash.text.TextField;
import vistrel.ui.Host;
import vistrel.ui.Icons;
import vistrel.ui.Palette;
import vistrel.ui.Pen;
import vistrel.ui.Text;
import vistrel.ui.logic.Layout;

/**
	The HUD's shading-mode button. Its frames, labelled "wireframe", "faceted", "shaded" and
	"textured", come from tools/shading_frames.py through -swf-lib; the viewer moves it to the
	current mode's label. A click opens a menu of the four modes, which goes on top of the main
	timeline while open and off it when closed (never into the clip, whose timeline would own
	it); picking one tells the viewer ("OnShadingModeListPress", mode 0 to 3).
**/
@:bind
class ShadingModeBtn extends MovieClip {
	public static var MODES = ["Wireframe", "Faceted", "Shaded", "Textured"];

	public var menu(default, null):Sprite;

	var hover:Bool = false;
	var menuHover:Int = -1;
	var menuFields:Array<TextField> = [];
	var pressedInside:Bool = false;

	public function new() {
		super();
		stop();
		name = "ShadingModeBtn";
		buttonMode = true;
		menu = new Sprite();
		menu.name = "ShadingModeMenu";
		for (i in 0...MODES.length) {
			var f = Text.field(null, 12);
			Text.setAutoSize(f, "left");
			f.text = MODES[i];
			menu.addChild(f);
			menuFields.push(f);
		}
		menu.addEventListener(MouseEvent.MOUSE_MOVE, onMenuMove);
		menu.addEventListener(MouseEvent.ROLL_OUT, onMenuOut);
		menu.addEventListener(MouseEvent.CLICK, onMenuClick);
		menu.addEventListener(MouseEvent.MOUSE_DOWN, onOwnDown);
		addEventListener(MouseEvent.MOUSE_DOWN, onOwnDown);
		addEventListener(MouseEvent.CLICK, onClick);
		addEventListener(MouseEvent.ROLL_OVER, function(_) {
			hover = true;
			drawFace();
		});
		addEventListener(MouseEvent.ROLL_OUT, function(_) {
			hover = false;
			drawFace();
		});
		drawFace();
	}

	/** The face under the frames' icon, and the pop-up arrow. **/
	function drawFace() {
		var g = graphics;
		g.clear();
		g.lineStyle(1, Palette.BORDER, 1);
		g.beginFill(hover ? Palette.FACE_HOVER : Palette.FACE, 1);
		g.drawRoundRect(0.5, 0.5, Layout.SHADING - 1, Layout.BAR - 1, 6, 6);
		g.endFill();
		Pen.off(g);
		Icons.draw(g, "arrow", Layout.SHADING - 12, Layout.BAR / 2 - 2, Palette.TEXT, 1);
	}

	/** The mode the frame shows, 0 to 3 (the first frame's until the viewer moves the clip), or -1. **/
	function currentMode():Int {
		var label = currentLabel;
		for (i in 0...MODES.length)
			if (label == MODES[i].toLowerCase())
				return i;
		return -1;
	}

	/** Puts the menu under the button; called by the HUD's layout. **/
	public function placeMenu() {
		menu.scaleX = scaleX;
		menu.scaleY = scaleY;
		menu.x = x;
		menu.y = y + (Layout.BAR + 2) * scaleY;
		drawMenu();
	}

	function drawMenu() {
		var g = menu.graphics;
		g.clear();
		var w = Layout.SHADING_POPUP;
		var rowH = Layout.POPUP_ROW;
		g.lineStyle(1, Palette.BORDER, 1);
		g.beginFill(Palette.PANEL, 1);
		g.drawRect(0.5, 0.5, w - 1, MODES.length * rowH + 1);
		g.endFill();
		Pen.off(g);
		var current = currentMode();
		for (i in 0...MODES.length) {
			if (i == current || i == menuHover) {
				g.beginFill(i == current ? Palette.ACCENT : Palette.FACE_HOVER, 1);
				g.drawRect(1, 1 + i * rowH, w - 2, rowH);
				g.endFill();
			}
			var f = menuFields[i];
			f.x = 6;
			f.y = 1 + i * rowH + (rowH - f.height) / 2;
		}
	}

	public function isOpen():Bool {
		return menu.parent != null;
	}

	function open() {
		if (parent == null)
			return;
		parent.addChild(menu);
		menuHover = -1;
		pressedInside = false;
		drawMenu();
		var s = flash.Lib.current.stage;
		if (s != null)
			s.addEventListener(MouseEvent.MOUSE_DOWN, onStageDown);
	}

	public function close() {
		if (!isOpen())
			return;
		menu.parent.removeChild(menu);
		var s = flash.Lib.current.stage;
		if (s != null)
			s.removeEventListener(MouseEvent.MOUSE_DOWN, onStageDown);
	}

	function onOwnDown(_:MouseEvent) {
		pressedInside = true;
	}

	function onStageDown(_:MouseEvent) {
		if (!pressedInside)
			close();
		pressedInside = false;
	}

	function onClick(_:MouseEvent) {
		if (isOpen())
			close();
		else
			open();
	}

	function rowAt(wy:Float):Int {
		var local = (wy - menu.y) / menu.scaleY - 1;
		var r = Math.floor(local / Layout.POPUP_ROW);
		return r >= 0 && r < MODES.length ? r : -1;
	}

	function onMenuMove(e:MouseEvent) {
		var r = rowAt(e.stageY);
		if (r != menuHover) {
			menuHover = r;
			drawMenu();
		}
	}

	function onMenuOut(_:MouseEvent) {
		menuHover = -1;
		drawMenu();
	}

	function onMenuClick(e:MouseEvent) {
		var r = rowAt(e.stageY);
		if (r < 0)
			return;
		close();
		Host.notifyWith("OnShadingModeListPress", r);
	}
}
