#pragma once
// The 67 constant strings of a movie root, made once through its string manager without copying
// their texts and taken by index everywhere in the VM and the class library.

#include <cstddef>

namespace Calyxa {
class ASStringManager;
struct ASStringNode;
}  // namespace Calyxa

namespace Calyxa::Orl::AS3 {

class BuiltinStrings {
 public:
  enum Index : unsigned {
    Str_Empty = 0,
    Str_undefined = 1,
    Str_null = 2,
    Str_void = 3,
    Str_true = 4,
    Str_false = 5,
    Str_boolean = 6,
    Str_number = 7,
    Str_string = 8,
    Str_function = 9,
    Str_object = 10,
    Str_xml = 11,
    Str_unknown = 12,
    Str_hitArea = 13,
    Str_Comma = 14,
    Str_Zero = 15,
    Str_NaN = 16,
    Str_Infinity = 17,
    Str_MinusInfinity = 18,
    Str_ObjectOpen = 19,
    Str_BracketClose = 20,
    Str_namespace = 21,
    Str_global = 22,
    Str_length = 23,
    Str_toString = 24,
    Str_valueOf = 25,
    Str_Class = 26,
    Str_Date = 27,
    // The event types.
    Str_activate = 28,
    Str_added = 29,
    Str_addedToStage = 30,
    Str_removed = 31,
    Str_removedFromStage = 32,
    Str_deactivate = 33,
    Str_enterFrame = 34,
    Str_frameConstructed = 35,
    Str_exitFrame = 36,
    Str_timer = 37,
    Str_timerComplete = 38,
    Str_complete = 39,
    Str_progress = 40,
    Str_ioError = 41,
    Str_socketData = 42,
    Str_open = 43,
    Str_close = 44,
    Str_init = 45,
    Str_render = 46,
    Str_resize = 47,
    Str_mouseCursorChange = 48,
    Str_click = 49,
    Str_doubleClick = 50,
    Str_mouseDown = 51,
    Str_mouseMove = 52,
    Str_mouseOut = 53,
    Str_mouseOver = 54,
    Str_mouseUp = 55,
    Str_mouseWheel = 56,
    Str_rollOut = 57,
    Str_rollOver = 58,
    Str_keyDown = 59,
    Str_keyUp = 60,
    Str_gamePadAnalogChange = 61,
    Str_update = 62,
    Str_status = 63,
    Str_textInput = 64,
    Str_change = 65,
    Str_scroll = 66,
    kCount = 67,
  };

  // The manager must outlive the strings (its count is kept).
  explicit BuiltinStrings(ASStringManager* manager);
  ~BuiltinStrings();
  BuiltinStrings(const BuiltinStrings&) = delete;
  BuiltinStrings& operator=(const BuiltinStrings&) = delete;

  ASStringNode* Get(unsigned index) const { return nodes_[index]; }
  ASStringManager* GetManager() const { return manager_; }
  static const char* GetText(unsigned index);

 private:
  ASStringNode* nodes_[kCount];
  ASStringManager* manager_;
};

}  // namespace Calyxa::Orl::AS3
