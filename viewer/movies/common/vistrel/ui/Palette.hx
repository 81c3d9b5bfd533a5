package vistrel.ui;

/** The interface's colours (viewer/movies/README.md lists them for the desktop checks). **/
class Palette {
	/** Settings panel, about box and pop-up lists. **/
	public static inline var PANEL = 0x20242B;
	/** Face of buttons, lists and toggles at rest. **/
	public static inline var FACE = 0x2F353E;
	/** Face under the pointer. **/
	public static inline var FACE_HOVER = 0x3B4350;
	/** Face of a toggle that is on, the slider's filled track, the progress fill, the picked row. **/
	public static inline var ACCENT = 0x2E7DD7;
	/** Outlines. **/
	public static inline var BORDER = 0x4A5260;
	/** Text and icons. **/
	public static inline var TEXT = 0xE8EAED;
	/** Empty slider and progress tracks. **/
	public static inline var TRACK = 0x14171B;
	/** The SWF background colour of every movie, the loading screen's backdrop and what the about box covers the scene with. **/
	public static inline var BACKDROP = 0x101317;
	/** The menu dims the scene with black at this opacity. **/
	public static inline var DIM_ALPHA = 0.6;
	/** A disabled control is drawn at this opacity. **/
	public static inline var DISABLED_ALPHA = 0.4;
}
