package flash.html;

extern class HTMLPDFCapability {
  static final STATUS_OK:Int;
  static final ERROR_PREFERRED_READER_TOO_OLD:Int;
}
