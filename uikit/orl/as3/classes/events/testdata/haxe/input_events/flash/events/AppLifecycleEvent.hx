package flash.events;

// The kit's life-cycle event; not among haxe's flash externs.
extern class AppLifecycleEvent extends Event {
	static final ONPAUSE : String;
	static final ONRESUME : String;
	@:flash.property var status(get,never) : Dynamic;
	function new(type : String, bubbles : Bool = false, cancelable : Bool = false, ?status : Dynamic) : Void;
	private function get_status() : Dynamic;
}
