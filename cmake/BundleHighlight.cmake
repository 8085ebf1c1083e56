# Joins highlight.js's CommonJS build (npm package, lib/) into one browser
# script that defines the global `hljs`, as its own browser bundle would:
#   cmake -DLIB=<node_modules/highlight.js/lib> -DOUT=<file> -P BundleHighlight.cmake
file(READ "${LIB}/index.js" index)
string(REGEX MATCHALL "require\\('\\./languages/[A-Za-z0-9_-]+'\\)" requires "${index}")
set(out "/* highlight.js (BSD-3-Clause), joined from its npm build */\n(function(){var defs={},cache={};\nfunction req(n){if(cache[n])return cache[n].exports;var m={exports:{}};cache[n]=m;defs[n](m,m.exports,req);return m.exports;}\n")
file(READ "${LIB}/core.js" core)
string(APPEND out "defs['./core']=function(module,exports,require){\n${core}\n};\n")
foreach(r IN LISTS requires)
  string(REGEX REPLACE "require\\('\\./languages/([A-Za-z0-9_-]+)'\\)" "\\1" name "${r}")
  file(READ "${LIB}/languages/${name}.js" body)
  string(APPEND out "defs['./languages/${name}']=function(module,exports,require){\n${body}\n};\n")
endforeach()
string(APPEND out "defs['./index']=function(module,exports,require){\n${index}\n};\nwindow.hljs=req('./index');})();\n")
file(WRITE "${OUT}.part" "${out}")
file(RENAME "${OUT}.part" "${OUT}")
