package flash.events;

// Not among haxe's flash externs.
extern class StageOrientation {
	static final DEFAULT : String;
	static final ROTATED_LEFT : String;
	static final ROTATED_RIGHT : String;
	static final UNKNOWN : String;
	static final UPSIDE_DOWN : String;
}
