#pragma once
// The bitmap data of a Bitmap made from a movie's image symbol: a BitmapData of the image's size
// (of the class the movie links to the symbol, else flash.display.BitmapData) with the symbol's
// image attached, given to the Bitmap's script object.

namespace Calyxa::Orl {
class MovieDefImpl;
}

namespace Calyxa::Orl::AS3 {

class ImageObject;
class Object;
class VM;
class VMAppDomain;

// Nothing when the script object already has bitmap data or the display object has no image.
// `movieDef` (may be null) supplied the image and may link a class to it, looked up in `domain`
// (the front domain when null). A constructor's error is printed and dropped. True when bitmap
// data was attached.
bool AttachSymbolBitmapData(VM& vm, ImageObject* bitmap, Object* script, MovieDefImpl* movieDef, VMAppDomain* domain);

}  // namespace Calyxa::Orl::AS3
