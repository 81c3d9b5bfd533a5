package vistrel.ui;

import flash.text.Font;
import flash.text.TextField;
import flash.text.TextFormat;

/**
	DejaVu Sans for every text: Latin with its extensions, Greek, Cyrillic and punctuation, since
	camera, take and scene names come from scene files written anywhere.
**/
@:font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", " -~\u00A0-\u024F\u0370-\u03FF\u0400-\u04FF\u2010-\u205E\u20AC\u2122\u2190-\u2193\u25B2-\u25BC")
class DejaVuSans extends Font {}

class Text {
	static var fontName:String = null;

	static function font():String {
		if (fontName == null) {
			Font.registerFont(DejaVuSans);
			fontName = new DejaVuSans().fontName;
		}
		return fontName;
	}

	/**
		A text field that shows text and takes no input: it fits its text (autoSize), keeping its
		left edge, its centre or its right edge where it was placed.
	**/
	public static function field(name:String, size:Float, align:String = "left", color:Int = Palette.TEXT):TextField {
		var tf = new TextField();
		if (name != null)
			tf.name = name;
		var format = new TextFormat();
		format.font = font();
		format.size = size;
		format.color = color;
		format.bold = false;
		// The constants' own values ("left", "center", "right"): no constant class is looked up.
		format.align = cast(align == "center" || align == "right" ? align : "left");
		tf.defaultTextFormat = format;
		tf.embedFonts = true;
		tf.selectable = false;
		tf.mouseEnabled = false;
		tf.multiline = false;
		tf.wordWrap = false;
		setAutoSize(tf, align == "center" || align == "right" ? align : "left");
		return tf;
	}

	/** Sets autoSize to "left", "center", "right" or "none", the values TextFieldAutoSize's constants stand for. **/
	public static function setAutoSize(tf:TextField, mode:String) {
		tf.autoSize = cast mode;
	}

	/** A field of fixed width whose lines wrap; its height follows the text. **/
	public static function wrapping(name:String, size:Float, width:Float, align:String = "left"):TextField {
		var tf = field(name, size, align);
		tf.multiline = true;
		tf.wordWrap = true;
		tf.width = width;
		return tf;
	}

	/** The height of a one-line field of the size: the font's line and the field's gutters. **/
	public static function lineHeight(size:Float):Float {
		return Math.round(size * 1.17) + 4;
	}
}
