// The page side of WebView's script bridge: the script every main-frame document gets, and
// host values written as that script reads them (the tags are described in WebView.cpp).
#include "WebViewBridge.h"

#include "WebScriptObject.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace {

// Builds the marker object {"t": tag} that the bridge script's dec() reads: "d", "f" and "o" turn
// back into a number, a function or an object, and any other tag, such as "u", becomes undefined.
QJsonObject tagged(const char *tag)
{
    return QJsonObject {{QStringLiteral("t"), QString::fromLatin1(tag)}};
}

} // namespace

namespace WebViewBridge {

// The script returns at once when the bridge global already exists, so a second injection into the
// same document changes nothing. It keeps the page's window.prompt as it was at injection, so
// later page overrides do not see bridge traffic. Each host request is a synchronous prompt whose
// message is the marker and whose default text is the JSON request; the JSON reply is parsed, and
// a "throw" member is rethrown in the page. The first request, "init", returns the document number
// and the globals to install. Every later request carries that number, and the bridge's callback,
// release, define and remove ignore any other.
QString bridgeScriptSource(const QString &marker, const QString &bridgeName)
{
    QString source = QStringLiteral(R"JS(
(function () {
  'use strict';
  if (window['@BRIDGE@']) return;
  var MARK = '@MARK@';
  var ask0 = window.prompt;
  var fns = new Map(), fnIds = new Map(), nextFn = 1, doc = 0;
  function enc(v, depth) {
    if (v === undefined) return {t: 'u'};
    if (v === null) return null;
    var ty = typeof v;
    if (ty === 'boolean' || ty === 'string') return v;
    if (ty === 'number') return isFinite(v) ? v : {t: 'd', v: String(v)};
    if (ty === 'bigint') return enc(Number(v), depth);
    if (ty === 'function') {
      var id = fnIds.get(v);
      if (!id) { id = nextFn++; fnIds.set(v, id); fns.set(id, v); }
      return {t: 'f', id: id};
    }
    if (ty !== 'object' || depth > 64) return {t: 'u'};
    if (Array.isArray(v)) {
      var a = [];
      for (var i = 0; i < v.length; i++) a.push(enc(v[i], depth + 1));
      return a;
    }
    var o = {};
    Object.keys(v).forEach(function (k) {
      try { o[k] = enc(v[k], depth + 1); } catch (e) { o[k] = {t: 'u'}; }
    });
    return {t: 'o', v: o};
  }
  function dec(v) {
    if (v === null || typeof v !== 'object') return v;
    if (Array.isArray(v)) return v.map(dec);
    if (v.t === 'd') return Number(v.v);
    if (v.t === 'f') return fns.get(v.id);
    if (v.t === 'o') {
      var o = {};
      Object.keys(v.v).forEach(function (k) { o[k] = dec(v.v[k]); });
      return o;
    }
    return undefined;
  }
  function ask(message) {
    var reply = ask0.call(window, MARK, JSON.stringify(message));
    if (reply === null || reply === undefined) throw new Error('The host did not answer');
    var answer = JSON.parse(reply);
    if (Object.prototype.hasOwnProperty.call(answer, 'throw')) throw dec(answer['throw']);
    return answer;
  }
  function callFunction(g, f, args) {
    var list = [];
    for (var i = 0; i < args.length; i++) list.push(enc(args[i], 0));
    var answer = ask({op: 'call', doc: doc, g: g, f: f, args: list});
    if (answer.cb) answer.cb.forEach(runCallback);
    return dec(answer.ok);
  }
  // Functions the host called back while the call ran: before the call returns.
  function runCallback(c) {
    var exc = '';
    var fn = fns.get(c.id);
    if (!fn) {
      exc = 'The page has changed';
    } else {
      try {
        fn.apply(c['this'] ? window[c['this']] : undefined, dec(c.args));
      } catch (e) {
        try { exc = String(e); } catch (e2) { exc = 'exception'; }
      }
    }
    ask({op: 'done', doc: doc, token: c.token, exc: exc});
  }
  function makeGlobal(entry) {
    var target = {};
    var own = new Set(entry.functions);
    entry.functions.forEach(function (f) {
      Object.defineProperty(target, f, {
        value: function () { return callFunction(entry.name, f, arguments); },
        writable: false, enumerable: false, configurable: false
      });
    });
    if (!entry.proxy) return target;
    return new Proxy(target, {
      get: function (t, p, r) {
        if (typeof p !== 'string' || own.has(p)) return Reflect.get(t, p, r);
        var v = dec(ask({op: 'get', doc: doc, g: entry.name, p: p}).ok);
        return v === undefined ? Reflect.get(t, p, r) : v;
      },
      set: function (t, p, v) {
        if (typeof p !== 'string' || own.has(p)) return Reflect.set(t, p, v);
        if (ask({op: 'set', doc: doc, g: entry.name, p: p, v: enc(v, 0)}).ok === true) {
          Reflect.deleteProperty(t, p);
          return true;
        }
        return Reflect.set(t, p, v);
      },
      deleteProperty: function (t, p) {
        if (typeof p !== 'string' || own.has(p)) return Reflect.deleteProperty(t, p);
        var handled = ask({op: 'del', doc: doc, g: entry.name, p: p}).ok === true;
        return Reflect.deleteProperty(t, p) || handled;
      }
    });
  }
  function install(entry) {
    try {
      Object.defineProperty(window, entry.name, {
        value: makeGlobal(entry), enumerable: true,
        writable: !(entry.attrs & 1), configurable: !(entry.attrs & 2)
      });
    } catch (e) { /* a global that cannot be replaced stays */ }
  }
  Object.defineProperty(window, '@BRIDGE@', {
    value: {
      callback: function (d, id, thisName, args) {
        if (d !== doc) return 'The page has changed';
        var f = fns.get(id);
        if (!f) return 'The page has changed';
        try {
          f.apply(thisName ? window[thisName] : undefined, dec(args));
          return '';
        } catch (e) {
          try { return String(e); } catch (e2) { return 'exception'; }
        }
      },
      release: function (d, id) {
        if (d !== doc) return;
        var f = fns.get(id);
        if (f) { fns.delete(id); fnIds.delete(f); }
      },
      define: function (d, entry) { if (d === doc) install(entry); },
      remove: function (d, name) { if (d === doc) { try { delete window[name]; } catch (e) {} } }
    },
    enumerable: false, writable: false, configurable: false
  });
  var init = ask({op: 'init'});
  doc = init.doc;
  init.globals.forEach(install);
})();
)JS");
    // replace() substitutes every occurrence, so the bridge name serves both as the early-return
    // check and as the property that defineProperty creates.
    source.replace(QStringLiteral("@MARK@"), marker);
    source.replace(QStringLiteral("@BRIDGE@"), bridgeName);
    return source;
}

// The listener is registered with capture (the final true) because load events do not bubble;
// capturing at the document catches the load event of each frame element. The prompt's default
// text is empty, so the marker alone identifies the message.
QString frameLoadScriptSource(const QString &marker)
{
    // A frame's load event reaches the document that holds the frame, whether the frame's
    // page came from here, from elsewhere or is the engine's error page.
    QString source = QStringLiteral(R"JS((function (marker) {
    document.addEventListener("load", function (event) {
        var target = event.target;
        var name = target && target.localName;
        if (name === "iframe" || name === "frame")
            window.prompt(marker, "");
    }, true);
})("@MARK@");)JS");
    // The marker goes into a double-quoted literal that is passed as the function's argument,
    // unlike the single-quoted literal in the bridge script.
    source.replace(QStringLiteral("@MARK@"), marker);
    return source;
}

// Mirrors the script's enc() in reverse. An invalid QVariant or a nesting depth above 64 gives
// {"t":"u"}, the same limit enc() applies on the page side.
QJsonValue encodeValue(const QVariant &value, int depth)
{
    if (!value.isValid() || depth > 64)
        return tagged("u");
    const QMetaType type = value.metaType();
    // A null pointer becomes JSON null, which dec() passes through as null, so it stays distinct
    // from undefined.
    if (type == QMetaType::fromType<std::nullptr_t>())
        return QJsonValue::Null;
    if (type == QMetaType::fromType<WebScriptFunction>()) {
        QJsonObject f = tagged("f");
        // The id is cut to its low 32 bits and sent as a double, which holds any 32-bit value
        // exactly. For example, 0x100000005 is sent as 5 and then looked up in the script's fns
        // map.
        f.insert(QStringLiteral("id"), double(value.value<WebScriptFunction>().id & 0xffffffffu));
        return f;
    }
    switch (type.id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Float:
    case QMetaType::Double: {
        // Every numeric type goes through double. A 64-bit integer above 2^53 is rounded, so
        // 2^53+1 arrives as 2^53.
        const double number = value.toDouble();
        // JSON cannot hold NaN or ±Infinity, so these numbers are sent as tag "d" with their name,
        // and the script's Number() turns "Infinity" back into Infinity.
        if (!std::isfinite(number)) {
            QJsonObject d = tagged("d");
            d.insert(QStringLiteral("v"), std::isnan(number) ? QStringLiteral("NaN")
                                          : number > 0     ? QStringLiteral("Infinity")
                                                           : QStringLiteral("-Infinity"));
            return d;
        }
        return number;
    }
    case QMetaType::QString:
        return value.toString();
    // A QStringList goes through toList() as a list of string variants. Each element is encoded
    // one level deeper, so a list nested 65 deep ends in undefined.
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant &element : value.toList())
            array.append(encodeValue(element, depth + 1));
        return array;
    }
    case QMetaType::QVariantMap:
    // Maps are wrapped as {"t":"o","v":…} because dec() checks .t on any non-array object. A plain
    // host map with a "t" key would otherwise be read as a tag. A QVariantHash is turned into a
    // QVariantMap first, so its members follow key order.
    case QMetaType::QVariantHash: {
        QJsonObject members;
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            members.insert(it.key(), encodeValue(it.value(), depth + 1));
        QJsonObject o = tagged("o");
        o.insert(QStringLiteral("v"), members);
        return o;
    }
    default:
        break;
    }
    // Any remaining type that QVariant can turn into text, such as a QUrl, reaches the page as a
    // string; all others become undefined.
    if (value.canConvert<QString>())
        return value.toString();
    return tagged("u");
}

} // namespace WebViewBridge
