#pragma once
// What the movie runtime asks of the class library's event, display, loader and timer classes.
// Those classes stand a layer above the runtime (uikit/orl/as3/classes/*): the library fills
// this table (GetClassServices, defined in uikit/orl/as3/classes/library_packages.cpp), and the
// runtime calls through it without including a package.

#include "uikit/kernel/array_buf.h"
#include "uikit/kernel/kit_string.h"

#include <cstddef>
#include <cstdint>

namespace Calyxa {
class RefCountBase;
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl {
class DisplayObject;
class MovieDefImpl;
struct EventId;
}  // namespace Calyxa::Orl

namespace Calyxa::Orl::AS3 {

class Object;
class Value;
class VM;
class VMAbcFile;

// What a URL load sends: the request's url text, and for POST and PUT the HTTP kind, the body and
// its content type (empty: none).
struct URLRequestDescription {
  String Url;
  int HttpKind = 1;
  ArrayBuf<uint8_t> Body;
  String ContentType;
};

struct ClassServices {
  // ---- flash.events ----
  // Dispatches a movie-layer event (mouse, stage, device) on a dispatcher, `owner` the start of
  // its display chain: the event object of the event's class is made only when someone listens.
  bool (*DispatchMovieEvent)(Object* dispatcher, const EventId& event, DisplayObject* owner);
  // A new flash.events.Event; false with an exception pending.
  bool (*CreateEventObject)(VM& vm, Value& out, ASStringNode* type, bool bubbles, bool cancelable);
  // A copy of an event for another target.
  bool (*CloneEvent)(const Value& event, Value& out);
  // Sets the event's target to the dispatcher and dispatches it; true unless its default was
  // prevented.
  bool (*Dispatch)(Object* dispatcher, const Value& event, DisplayObject* owner);
  // A plain event of the type at the target, made only when someone listens there.
  bool (*DispatchSimpleEvent)(Object* dispatcher, ASStringNode* type, DisplayObject* owner);
  bool (*HasListenerFor)(Object* dispatcher, ASStringNode* type, bool capture);
  bool (*HasMouseListeners)(Object* dispatcher);
  // The listener-flag word: bit 0 enterFrame, 1 activate, 2 deactivate, 3 render, 4 resize,
  // 5 frameConstructed, 6 exitFrame.
  uint32_t (*GetListenerFlags)(Object* dispatcher);
  // Drops from both of the dispatcher's tables every listener whose function that file defined.
  void (*RemoveListenersOfFile)(Object* dispatcher, VMAbcFile* file);

  // ---- flash.display ----
  // The instance keeps the display object (replacing one it held): counted while the instance
  // owns it, a plain pointer while the object's companion holds the instance (one of the two
  // directions is counted, never both, so that neither keeps the other alive in a cycle).
  void (*SetDisplayObject)(Object* instance, DisplayObject* object, bool counted);
  DisplayObject* (*GetDisplayObject)(Object* instance);
  // The function a MovieClip instance keeps for a frame (0-based), false without one.
  bool (*GetFrameScript)(Object* instance, uint32_t frame, Value& out);
  // The loaderInfo of a display object's instance (counted in the instance), or null.
  void (*SetLoaderInfo)(Object* instance, Object* loaderInfo);
  Object* (*GetLoaderInfo)(Object* instance);
  // A new LoaderInfo bound to the content's instance (and to the loader when given); false with
  // an exception pending.
  bool (*CreateLoaderInfo)(VM& vm, Value& out, Object* content, Object* loader, MovieDefImpl* movieDef);
  // The loaderInfo's events: "init" (content set), "progress", "complete", "open", "ioError".
  void (*LoaderInfoInit)(Object* loaderInfo, Object* content);
  void (*LoaderInfoProgress)(Object* loaderInfo, uint64_t loaded, uint64_t total);
  void (*LoaderInfoComplete)(Object* loaderInfo);
  // A Loader's parts for its unloading: its content loader info (or null) and the content that
  // info holds (or null); the info's own unload (its content and definition dropped); the
  // Loader's loads under way cancelled; its children taken out.
  Object* (*GetContentLoaderInfo)(Object* loader);
  Object* (*GetLoaderInfoContent)(Object* loaderInfo);
  void (*UnloadLoaderInfo)(Object* loaderInfo);
  void (*CancelLoaderLoads)(Object* loader);
  void (*ClearLoaderContent)(Object* loader);

  // ---- flash.utils.Timer ----
  // A Timer's tick: its current count becomes `count`, it dispatches "timer", then
  // "timerComplete" when its repeat count (as the "timer" listeners left it) is reached.
  void (*TimerTick)(Object* timer, uint32_t count);

  // ---- flash.utils.ByteArray ----
  // The bytes of a ByteArray with its length and position; null for any other object.
  uint8_t* (*ByteArrayBytes)(Object* object, uint32_t* length, uint32_t* position);
  // The length setter (zeros appended, the position kept within); false when memory is short or
  // the object is no ByteArray.
  bool (*SetByteArrayLength)(Object* object, uint32_t length);
  void (*SetByteArrayPosition)(Object* object, uint32_t position);

  // ---- flash.net.URLLoader ----
  // The request of a load with the method code (1 GET, 2 POST, 3 PUT, 4 DELETE, 0 other); a null
  // request gives an empty url. False with an exception pending.
  bool (*DescribeURLRequest)(Object* request, int methodCode, URLRequestDescription& out);
  // Whether the loader's dataFormat is exactly "binary".
  bool (*IsBinaryURLLoader)(Object* loader);
  // The loader's data setter for a completed load: a ByteArray of the bytes for a binary load,
  // else by its dataFormat, a URLVariables of the text ("variables") or the text.
  void (*SetURLLoaderData)(Object* loader, const uint8_t* bytes, size_t size, bool binary);
  // "progress" with both counts (the loader's bytesLoaded and bytesTotal take them too).
  void (*DispatchURLLoaderProgress)(Object* loader, uint64_t loaded, uint64_t total);
  // "ioError" with the text.
  void (*DispatchIOErrorEvent)(Object* dispatcher, const char* text);
};

const ClassServices& GetClassServices();

}  // namespace Calyxa::Orl::AS3
