#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A parsed merge template: text with commands between a start and an end delimiter
// ("{{" and "}}" unless set). The language is described in host/README.md:
//
//     {{ path.to.value }}            the value, HTML-escaped
//     {{{ path }}}  {{& path }}      the value as it stands (rich text)
//     {{ path | date }}              filters: date, datetime, lines, upper, lower,
//                                    format:formatterPath, default:"text", body (the
//                                    body of an HTML document, not escaped)
//     {{#each path as name}} … {{else}} … {{/each}}
//     {{#if expr}} … {{else}} … {{/if}}   {{#unless expr}} … {{/unless}}
//     {{#with path as name}} … {{/with}}
//     {{> partial }}                 another template, from the partial loader
//     {{! comment }}
//
// An expression is a path, "not" followed by a path, or two operands joined by == or !=
// (a path, a "quoted text" or a number).
class MiscMergeTemplate
{
public:
    struct Node;
    using NodeList = std::vector<std::unique_ptr<Node>>;
    struct Node
    {
        enum class Kind { Text, Value, Each, If, With, Comment };
        Kind kind = Kind::Text;
        QString text;           // Text: the text; Value/Each/With: the path; If: the expression
        bool raw = false;       // Value: not escaped
        bool negate = false;    // If: unless
        QString variable;       // Each/With: "as name"
        QStringList filters;    // Value: in order
        NodeList children;
        NodeList elseChildren;
        int line = 0;
    };
    // Gives the text of a partial by name; nullopt when there is none.
    using PartialLoader = std::function<std::optional<QString>(const QString &name)>;

    MiscMergeTemplate();
    ~MiscMergeTemplate();
    static std::unique_ptr<MiscMergeTemplate> templateWithString(const QString &text);

    void setStartDelimiter(const QString &start, const QString &end);
    QString startDelimiter() const { return m_start; }
    QString endDelimiter() const { return m_end; }
    void setPartialLoader(PartialLoader loader) { m_partialLoader = std::move(loader); }

    // false with errorString() on unbalanced blocks, unknown commands or a missing partial;
    // the error names the line.
    bool parseString(const QString &text);
    // The text with every "{{> name}}" replaced by the partial's text, partials within
    // partials too, so that a layout sees every named element before anything is merged. A
    // partial the loader does not know stays as its command (parsing then reports it).
    static QString expandPartials(const QString &text, const PartialLoader &loader,
                                  const QString &start = QStringLiteral("{{"), const QString &end = QStringLiteral("}}"));
    bool isValid() const { return m_error.isEmpty() && m_parsed; }
    QString errorString() const { return m_error; }
    const NodeList &nodes() const { return m_nodes; }

private:
    bool parseInto(const QString &text, NodeList &out, int depth);

    QString m_start = QStringLiteral("{{");
    QString m_end = QStringLiteral("}}");
    PartialLoader m_partialLoader;
    NodeList m_nodes;
    QString m_error;
    bool m_parsed = false;
};
