package flash.security;

extern class SignatureStatus {
  static final UNKNOWN:String;
  static final VALID:String;
}
