package calyxa.orl;

extern class IMECandidateListStyle {
  var textColor:Int;
  var selectedTextColor:Int;
  var fontSize:Int;
  var backgroundColor:Int;
  var selectedBackgroundColor:Int;
  var indexBackgroundColor:Int;
  var selectedIndexBackgroundColor:Int;
  var readingWindowTextColor:Int;
  var readingWindowBackgroundColor:Int;
  var readingWindowFontSize:Int;
  function new():Void;
}
