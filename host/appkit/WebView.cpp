#include "WebView.h"

// Placeholder implementation; the engine-backed one replaces it.
struct WebView::Private
{
    QUrl url;
};

WebView::WebView(QWidget *parent)
    : QWidget(parent), d(std::make_unique<Private>())
{ }

WebView::~WebView() = default;

void WebView::setDelegate(WebViewDelegate *delegate) { m_delegate = delegate; }
QUrl WebView::mainFrameURL() const { return d->url; }
void WebView::setMainFrameURL(const QUrl &url) { d->url = url; }
void WebView::loadHTMLString(const QString &, const QUrl &baseURL) { d->url = baseURL; }
void WebView::reload() { }
void WebView::stopLoading() { }
QString WebView::mainFrameTitle() const { return {}; }
void WebView::print(QPrinter *, const std::function<void(bool)> &done)
{
    if (done)
        done(false);
}
void WebView::setScriptObject(const QString &, std::shared_ptr<WebScriptObject>, int) { }
void WebView::removeScriptObject(const QString &) { }
std::shared_ptr<WebScriptObject> WebView::scriptObject(const QString &) const { return nullptr; }
void WebView::evaluateScript(const QString &, const std::function<void(const QVariant &)> &done)
{
    if (done)
        done(QVariant());
}
void WebView::callScriptFunction(const WebScriptFunction &, const QString &, const QVariantList &,
                                 const std::function<void(const QString &)> &done)
{
    if (done)
        done(QStringLiteral("The page has changed"));
}
void WebView::releaseScriptFunction(const WebScriptFunction &) { }
void WebView::registerURLSchemes(const QStringList &) { }
