package vistrel.ui.controls;

import calyxa.wick.data.DataProvider;
import flash.display.Sprite;
import flash.events.MouseEvent;
import flash.text.TextField;
import vistrel.ui.Geometry;
import vistrel.ui.Host;
import vistrel.ui.Icons;
import vistrel.ui.Palette;
import vistrel.ui.Pen;
import vistrel.ui.Root;
import vistrel.ui.Text;
import vistrel.ui.logic.ControlMath;
import vistrel.ui.logic.Layout;

/**
	A drop-down list: a face showing the picked row; a click opens a pop-up of at most
	`menuRowCount` rows under it (over it when the window ends first), which the wheel and the
	scroll strip move through. Picking a row tells the viewer (callback, row index); host writes
	never call back. A click anywhere else closes the pop-up.

	Only the rows on view have text fields, so a list of 10,000 rows costs what one of ten costs.
**/
class DropList extends Control {
	static inline var STRIP = 8.0;

	var callback:String;
	var provider:DataProvider;
	var picked:Int = -1;
	var rowCount:Int = 5;
	var first:Int = 0;
	var hoverRow:Int = -1;
	var caption:TextField;
	var popup:Sprite;
	var rowFields:Array<TextField> = [];
	var popupUp:Bool = false;
	var pressedInside:Bool = false;
	var textSize:Float;

	public function new(name:String, callback:String, w:Float, h:Float, textSize:Float = 12) {
		super(name, w, h);
		this.callback = callback;
		this.textSize = textSize;
		provider = new DataProvider([]);
		buttonMode = true;
		caption = Text.field("Caption", textSize);
		Text.setAutoSize(caption, "none");
		addChild(caption);
		// Out of the display list while closed: nothing of it is drawn, hit or measured.
		popup = new Sprite();
		popup.name = "Popup";
		popup.addEventListener(MouseEvent.MOUSE_MOVE, onPopupMove);
		popup.addEventListener(MouseEvent.ROLL_OUT, onPopupOut);
		popup.addEventListener(MouseEvent.MOUSE_WHEEL, onPopupWheel);
		popup.addEventListener(MouseEvent.CLICK, onPopupClick);
		addEventListener(MouseEvent.MOUSE_DOWN, onOwnDown);
		addEventListener(MouseEvent.CLICK, onFaceClick);
		redraw();
	}

	@:flash.property public var dataProvider(get, set):Dynamic;
	@:flash.property public var menuRowCount(get, set):Int;
	@:flash.property public var selectedIndex(get, set):Int;

	function get_dataProvider():Dynamic {
		return provider;
	}

	function set_dataProvider(v:Dynamic):Dynamic {
		if (Std.isOfType(v, DataProvider))
			provider = v;
		else
			provider = new DataProvider(v);
		picked = ControlMath.selection(picked, provider.length);
		refreshPopup();
		redraw();
		return provider;
	}

	function get_menuRowCount():Int {
		return rowCount;
	}

	function set_menuRowCount(v:Int):Int {
		rowCount = v;
		refreshPopup();
		return v;
	}

	function get_selectedIndex():Int {
		return picked;
	}

	function set_selectedIndex(v:Int):Int {
		picked = ControlMath.selection(v, provider.length);
		refreshPopup();
		redraw();
		return picked;
	}

	public function invalidateData() {
		refreshPopup();
		redraw();
	}

	public function invalidateSize() {
		refreshPopup();
		redraw();
	}

	public function validateNow() {
		refreshPopup();
		redraw();
	}

	public function isOpen():Bool {
		return popup.parent != null;
	}

	override function set_enabled(v:Bool):Bool {
		if (v != true)
			close();
		return super.set_enabled(v);
	}

	override function redraw() {
		var g = graphics;
		g.clear();
		drawFace(faceColor());
		Icons.draw(g, "arrow", boxWidth - 14, boxHeight / 2 - 2, Palette.TEXT, fillAlpha());
		caption.x = 6;
		caption.width = Math.max(boxWidth - 24, 1);
		caption.height = Text.lineHeight(textSize);
		caption.y = (boxHeight - caption.height) / 2;
		caption.alpha = fillAlpha();
		caption.text = provider.labelAt(picked);
	}

	function rows():Int {
		return ControlMath.visibleRows(provider.length, rowCount);
	}

	function popupWidth():Float {
		return boxWidth;
	}

	function popupHeight():Float {
		return rows() * Layout.POPUP_ROW + 2;
	}

	function open() {
		if (isOpen() || !isEnabled || provider.length == 0)
			return;
		// On top of its siblings, so that the pop-up covers the controls below.
		if (parent != null)
			parent.addChild(this);
		first = ControlMath.reveal(picked, first, provider.length, rows());
		var bottom = Geometry.windowY(this, boxHeight + 2 + popupHeight());
		popupUp = bottom > Root.windowHeight && Geometry.windowY(this, -2 - popupHeight()) >= 0;
		addChild(popup);
		hoverRow = -1;
		// The press that led to this click was this list's own: only later presses count.
		pressedInside = false;
		refreshPopup();
		var s = flash.Lib.current.stage;
		if (s != null)
			s.addEventListener(MouseEvent.MOUSE_DOWN, onStageDown);
	}

	public function close() {
		if (!isOpen())
			return;
		removeChild(popup);
		var s = flash.Lib.current.stage;
		if (s != null)
			s.removeEventListener(MouseEvent.MOUSE_DOWN, onStageDown);
	}

	/** Draws the open pop-up's rows from `first`; nothing while it is closed. **/
	function refreshPopup() {
		if (!isOpen())
			return;
		var n = rows();
		first = ControlMath.firstRow(first, provider.length, n);
		var w = popupWidth();
		var h = popupHeight();
		popup.x = 0;
		popup.y = popupUp ? -2 - h : boxHeight + 2;
		var g = popup.graphics;
		g.clear();
		g.lineStyle(1, Palette.BORDER, 1);
		g.beginFill(Palette.PANEL, 1);
		g.drawRect(0.5, 0.5, w - 1, h - 1);
		g.endFill();
		Pen.off(g);
		var scrolls = provider.length > n;
		var textWidth = w - 12 - (scrolls ? STRIP : 0);
		for (i in 0...n) {
			var index = first + i;
			var y = 1 + i * Layout.POPUP_ROW;
			if (index == picked || index == hoverRow) {
				g.beginFill(index == picked ? Palette.ACCENT : Palette.FACE_HOVER, 1);
				g.drawRect(1, y, w - 2 - (scrolls ? STRIP : 0), Layout.POPUP_ROW);
				g.endFill();
			}
			var field = rowField(i);
			field.visible = true;
			field.x = 6;
			field.y = y + (Layout.POPUP_ROW - field.height) / 2;
			field.width = Math.max(textWidth, 1);
			field.text = provider.labelAt(index);
		}
		for (i in n...rowFields.length)
			rowFields[i].visible = false;
		if (scrolls) {
			// The strip: where the rows on view sit among all of them.
			var trackH = h - 2;
			var thumbH = Math.max(trackH * n / provider.length, 6);
			var thumbY = 1 + (trackH - thumbH) * first / (provider.length - n);
			g.beginFill(Palette.TRACK, 1);
			g.drawRect(w - 1 - STRIP, 1, STRIP, trackH);
			g.endFill();
			g.beginFill(Palette.FACE_HOVER, 1);
			g.drawRect(w - 1 - STRIP + 1, thumbY, STRIP - 2, thumbH);
			g.endFill();
		}
	}

	function rowField(i:Int):TextField {
		while (rowFields.length <= i) {
			var f = Text.field("Row" + rowFields.length, textSize);
			Text.setAutoSize(f, "none");
			f.height = Text.lineHeight(textSize);
			popup.addChild(f);
			rowFields.push(f);
		}
		return rowFields[i];
	}

	function onOwnDown(_:MouseEvent) {
		pressedInside = true;
	}

	function onStageDown(_:MouseEvent) {
		// A press on this list reached its own listener first; any other press closes the pop-up.
		if (!pressedInside)
			close();
		pressedInside = false;
	}

	function onFaceClick(e:MouseEvent) {
		// Clicks on the pop-up bubble up to here too: only the face opens and closes it.
		var ly = Geometry.localY(this, e.stageY);
		if (!isEnabled || ly < 0 || ly > boxHeight)
			return;
		if (isOpen())
			close();
		else
			open();
	}

	function rowUnder(wx:Float, wy:Float):Int {
		var lx = Geometry.localX(popup, wx);
		if (lx >= popupWidth() - 1 - (provider.length > rows() ? STRIP : 0))
			return -1;
		return ControlMath.rowAt(Geometry.localY(popup, wy) - 1, Layout.POPUP_ROW, first, rows());
	}

	function onPopupMove(e:MouseEvent) {
		var r = rowUnder(e.stageX, e.stageY);
		if (r != hoverRow) {
			hoverRow = r;
			refreshPopup();
		}
	}

	function onPopupOut(_:MouseEvent) {
		if (hoverRow != -1) {
			hoverRow = -1;
			refreshPopup();
		}
	}

	function onPopupWheel(e:MouseEvent) {
		scrollBy(e.delta > 0 ? -1 : e.delta < 0 ? 1 : 0);
	}

	function scrollBy(rowsDown:Int) {
		var next = ControlMath.firstRow(first + rowsDown, provider.length, rows());
		if (next != first) {
			first = next;
			refreshPopup();
		}
	}

	function onPopupClick(e:MouseEvent) {
		var lx = Geometry.localX(popup, e.stageX);
		var n = rows();
		if (provider.length > n && lx >= popupWidth() - 1 - STRIP) {
			// The strip pages: above the middle up, below it down.
			var ly = Geometry.localY(popup, e.stageY);
			scrollBy(ly < popupHeight() / 2 ? -n : n);
			return;
		}
		var r = rowUnder(e.stageX, e.stageY);
		if (r < 0 || r >= provider.length)
			return;
		picked = r;
		close();
		redraw();
		Host.notifyWith(callback, r);
	}
}
