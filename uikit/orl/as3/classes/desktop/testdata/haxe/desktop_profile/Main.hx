// The desktop profile's classes and events as a movie meets them: constants, option objects,
// stubs that answer their defaults, HTMLLoader as a Sprite, the sampler's records, and the
// events, OutputProgressEvent's counts through construction, setters, dispatch, clone and text.
import flash.display.Sprite;
import flash.events.Event;
import flash.events.EventDispatcher;
import flash.events.FileListEvent;
import flash.events.HTMLUncaughtScriptExceptionEvent;
import flash.events.InvokeEvent;
import flash.events.NativeDragEvent;
import flash.events.OutputProgressEvent;
import flash.html.HTMLLoader;
import flash.html.HTMLPDFCapability;
import flash.html.HTMLWindowCreateOptions;
import flash.printing.PrintJob;
import flash.sampler.NewObjectSample;
import flash.sampler.StackFrame;
import flash.security.SignatureStatus;

class Main {
  static function main() {
    trace("constants", "[" + SignatureStatus.UNKNOWN + "]", SignatureStatus.VALID, HTMLPDFCapability.STATUS_OK,
      HTMLPDFCapability.ERROR_PREFERRED_READER_TOO_OLD, flash.utils.CompressionAlgorithm.ZLIB);
    var options = new HTMLWindowCreateOptions();
    trace("options", options.scrollBarsVisible, options.fullscreen, options.toolBarVisible, options.x, options.height);
    options.x = 12.5;
    trace("options", options.x);

    var loader = new HTMLLoader();
    loader.addChild(new Sprite());
    loader.loadString("<p>hello</p>");
    trace("loader", Std.isOfType(loader, Sprite), loader.numChildren, "[" + loader.location + "]", loader.loaded, loader.width);
    var job = new PrintJob();
    trace("print", job.start(), job.pageWidth);

    var sample:NewObjectSample = Type.createInstance(NewObjectSample, []);
    var frame:StackFrame = Type.createInstance(StackFrame, []);
    trace("sampler", sample.id, sample.time, sample.type, sample.stack, frame.line, frame.name);

    var progress = new OutputProgressEvent(OutputProgressEvent.OUTPUT_PROGRESS, false, false, 10, 20);
    trace(progress.bytesPending, progress.bytesTotal);
    trace(progress.toString());
    var copy:OutputProgressEvent = cast progress.clone();
    trace(Std.isOfType(copy, OutputProgressEvent), copy.bytesPending, copy.bytesTotal);
    var wrapped = new OutputProgressEvent("outputProgress", false, false, -1);
    trace(wrapped.bytesPending, wrapped.bytesTotal);
    wrapped.bytesPending = -1;
    trace(wrapped.bytesPending);

    var dispatcher = new EventDispatcher();
    dispatcher.addEventListener("outputProgress", function(e:OutputProgressEvent) {
      trace("heard", e.bytesPending, e.bytesTotal, e.target == dispatcher, e.eventPhase);
    });
    dispatcher.dispatchEvent(progress);

    var list = new FileListEvent(FileListEvent.DIRECTORY_LISTING);
    list.files = [1, 2];
    var listCopy = list.clone();
    trace(list.files.length, Std.isOfType(listCopy, FileListEvent), listCopy.type, list.toString().substr(0, 31));

    var drag:NativeDragEvent = Type.createInstance(NativeDragEvent, [NativeDragEvent.NATIVE_DRAG_DROP]);
    trace("drag", "[" + drag.dropAction + "]", drag.clipboard, Std.isOfType(drag, flash.events.MouseEvent));
    var uncaught = new HTMLUncaughtScriptExceptionEvent("boom");
    // typeof tells undefined from null, which haxe's trace prints alike.
    trace("uncaught", untyped __typeof__(HTMLUncaughtScriptExceptionEvent.UNCAUGHT_SCRIPT_EXCEPTION),
      untyped __typeof__(uncaught.exceptionValue), uncaught.stackTrace, uncaught.type);
    trace("invoke", new InvokeEvent(InvokeEvent.INVOKE).arguments);
  }
}
