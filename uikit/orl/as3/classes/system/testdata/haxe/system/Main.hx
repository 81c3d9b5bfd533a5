// flash.system as the interface movies meet it: the fixed capabilities, the IME without a host
// service, application domains and their lookups, a loader context's domain, System's members.
import flash.system.ApplicationDomain;
import flash.system.Capabilities;
import flash.system.IME;
import flash.system.LoaderContext;
import flash.system.Security;
import flash.system.System;

class Main {
  static function main() {
    trace("caps", Capabilities.version, Capabilities.playerType, Capabilities.os, Capabilities.manufacturer,
      Capabilities.hasIME, Capabilities.isDebugger, Capabilities.hasPrinting);
    trace("stubs", Capabilities.language, Capabilities.hasAudio, Math.isNaN(Capabilities.screenDPI));
    trace("ime", IME.enabled, IME.conversionMode);
    IME.enabled = true;
    IME.conversionMode = flash.system.IMEConversionMode.KOREAN;
    trace("ime", IME.enabled, IME.conversionMode, flash.system.IMEConversionMode.JAPANESE_KATAKANA_HALF);

    var d1 = ApplicationDomain.currentDomain;
    var d2 = ApplicationDomain.currentDomain;
    trace("domains", d1 != d2, d1.getDefinition("flash.display.Sprite") == flash.display.Sprite,
      d2.getDefinition("flash.display::Sprite") == flash.display.Sprite, d1.getDefinition("no.such.Thing"),
      d1.hasDefinition("Main"), d1.hasDefinition("Nothing"), d1.getDefinition("Main") == Main);
    var child = new ApplicationDomain(d1);
    trace("child", child.parentDomain != null, child.getDefinition("flash.display.Sprite") == flash.display.Sprite,
      child.parentDomain.getDefinition("Main") == Main);
    var context = new LoaderContext(true, d1);
    trace("context", context.checkPolicyFile, context.applicationDomain != d1,
      context.applicationDomain.getDefinition("Main") == Main, context.securityDomain, context.allowLoadBytesCodeExecution);
    var plain = new LoaderContext();
    trace("context", plain.checkPolicyFile, plain.applicationDomain);

    trace("system", System.totalMemory > 0, System.useCodePage);
    System.useCodePage = true;
    trace("system", System.useCodePage);
    System.useCodePage = false;
    System.gc();
    System.exit(1);
    trace("system", "still running", Security.LOCAL_TRUSTED, flash.system.SecurityPanel.SETTINGS_MANAGER);
  }
}
