# The library a fuzz target's harness links, by the target's name: the UI kit's targets (swf_*,
# tessellator_*, abc_*, movie_*, uri_*, shape_*, regexp_*, date_*, xml_text_*, graphics_*,
# bitmapdata_*, matrix3d_*, amf3_*, *_image_fuzz) the kit, the viewer's texture and settings
# targets (dds_*, image_*, settings_*) their own layers, the others the SDK.
function(vistrel_fuzz_target_library name out)
  if(name MATCHES "^(swf|tessellator|abc|bytearray|graphics|bitmapdata|matrix3d|amf3|url|filter_list|compact_font|stroker|movie|uri|shape|style_sheet|html_text|text_file|text_restrict|regexp|date|xml_text)_" OR name MATCHES "_image_fuzz$")
    set(${out} calyxa PARENT_SCOPE)
  elseif(name MATCHES "^dds_")
    set(${out} vistrel_app PARENT_SCOPE)
  elseif(name MATCHES "^image_")
    set(${out} vistrel_window PARENT_SCOPE)
  elseif(name MATCHES "^settings_")
    set(${out} vistrel_platform PARENT_SCOPE)
  else()
    set(${out} znx PARENT_SCOPE)
  endif()
endfunction()
