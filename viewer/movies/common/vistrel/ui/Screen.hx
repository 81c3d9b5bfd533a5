package vistrel.ui;

/** What a movie does for the root functions the viewer calls. **/
interface Screen {
	/** Places everything for a window of width x height pixels at the user's scale. **/
	function layout(width:Float, height:Float, scale:Float):Void;

	/** Shows the content; nothing when it is shown or showing. **/
	function show():Void;

	/** Hides the content; nothing when it is hidden or hiding. **/
	function hide():Void;

	/** Shows hidden content and hides shown content. **/
	function toggle():Void;
}
