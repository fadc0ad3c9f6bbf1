/*
 * Turns predicate text and its format arguments into the shared PredicateNode tree behind a
 * Predicate, or into a message that names the position of the first fault. A Lexer first cuts the
 * whole text into tokens and always ends the list with an End token, stopping at the first lexical
 * error. Only then does a recursive-descent Parser walk the tokens: OR binds loosest, then AND,
 * then NOT, then a parenthesised group or a single comparison. Format arguments are consumed left
 * to right as their specifiers are met and become constants or key paths in the tree; any left
 * over are an error. The parser keeps only the first error it records, and nesting depth is capped
 * at kMaxDepth.
 */
#include "PredicateParser.h"

#include "Decimal.h"
#include "Predicate.h"
#include "PredicateNode.h"
#include "PredicateValues.h"

#include <QRegularExpression>
#include <QStringList>
#include <limits>
#include <vector>

namespace {

// Word covers both key paths and keywords, because keywords are recognised only by the parser,
// case-insensitively, so the lexer needs no keyword list.
enum class TokenType {
    End,
    Word,     // key path or keyword
    Variable, // $name
    Format,   // %@, %d, ...
    String,
    Number,
    Punct,    // ( ) { } , -
    Operator, // == = != <> < <= =< > >= => && || !
    Options,  // [cd]
};

// text and value are filled per type as noted; position is the UTF-16 offset of the token's first
// character, and the End token sits at the text length.
struct Token
{
    TokenType type = TokenType::End;
    QString text;  // word, variable name, format specifier, punctuation, operator, options
    QVariant value; // string and number literals
    qsizetype position = 0;
    // The '#' itself is dropped from text, so "#AND" lexes as the word "AND" that can only be a
    // key path.
    bool escaped = false; // a word written with '#', never a keyword
};

struct ParseError
{
    QString message;
    qsizetype position;
};

// '@' may start a word so aggregate paths such as "@count" lex as words; isWordPart leaves '@'
// out, and lexWord admits it only at the start of a segment.
bool isWordStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@');
}

bool isWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

bool isKeyword(const QString &word, const char *keyword)
{
    return word.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
}

// Words that cannot stand as a bare key path; word() refuses them unless written with '#'.
// Matching ignores case.
const char *const kReservedWords[] = {
    "AND", "OR", "NOT", "IN", "CONTAINS", "BEGINSWITH", "ENDSWITH", "LIKE", "MATCHES",
    "YES", "NO", "TRUE", "FALSE", "NIL", "NULL", "SELF", "TRUEPREDICATE", "FALSEPREDICATE",
    "ANY", "ALL", "SOME", "NONE", "BETWEEN",
};

class Lexer
{
public:
    explicit Lexer(const QString &text)
        : m_text(text)
    {}

    // Fills tokens, or returns the first lexical error.
    std::optional<ParseError> run(std::vector<Token> &tokens)
    {
        // Each pass skips white space and lexes one token chosen by its first character; a '.'
        // starts a number only when a digit follows, so ".5" is a number. The End token is always
        // appended last, which the parser relies on to stop advancing.
        while (true) {
            skipSpace();
            Token token;
            token.position = m_pos;
            if (m_pos >= m_text.size()) {
                tokens.push_back(token);
                return std::nullopt;
            }
            const QChar c = m_text.at(m_pos);
            std::optional<ParseError> error;
            if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
                error = lexString(token);
            else if (c.isDigit() || (c == QLatin1Char('.') && peekDigit(1)))
                error = lexNumber(token);
            else if (isWordStart(c) || c == QLatin1Char('#'))
                error = lexWord(token);
            else if (c == QLatin1Char('$'))
                error = lexVariable(token);
            else if (c == QLatin1Char('%'))
                error = lexFormat(token);
            else if (c == QLatin1Char('['))
                error = lexOptions(token);
            else
                error = lexPunctOrOperator(token);
            if (error)
                return error;
            tokens.push_back(token);
        }
    }

private:
    void skipSpace()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    bool peekDigit(qsizetype offset) const
    {
        return m_pos + offset < m_text.size() && m_text.at(m_pos + offset).isDigit();
    }

    std::optional<ParseError> lexString(Token &token)
    {
        // Either quote opens a string and only the same quote closes it, so an apostrophe can sit
        // unescaped inside double quotes.
        const QChar quote = m_text.at(m_pos++);
        QString value;
        while (m_pos < m_text.size()) {
            const QChar c = m_text.at(m_pos++);
            if (c == quote) {
                token.type = TokenType::String;
                token.value = value;
                return std::nullopt;
            }
            if (c != QLatin1Char('\\')) {
                value.append(c);
                continue;
            }
            // A backslash as the last character leaves the loop and is reported as an unterminated
            // string.
            if (m_pos >= m_text.size())
                break;
            const QChar e = m_text.at(m_pos++);
            switch (e.unicode()) {
            case 'n': value.append(QLatin1Char('\n')); break;
            case 't': value.append(QLatin1Char('\t')); break;
            case 'r': value.append(QLatin1Char('\r')); break;
            case '\\': case '\'': case '"': value.append(e); break;
            case 'u': {
                bool ok = false;
                const uint code = m_text.mid(m_pos, 4).toUInt(&ok, 16);
                if (!ok || m_pos + 4 > m_text.size())
                    return ParseError{QStringLiteral("Invalid \\u escape"), m_pos - 2};
                value.append(QChar(char16_t(code)));
                m_pos += 4;
                break;
            }
            default:
                // Unknown escapes stay as written, so regular expressions keep "\d".
                value.append(QLatin1Char('\\'));
                value.append(e);
            }
        }
        return ParseError{QStringLiteral("Unterminated string"), token.position};
    }

    // A fraction needs a digit after '.', and an exponent needs a digit after 'e' and an optional
    // sign; otherwise those characters stay for the check below. Integers that fit qint64 become
    // qint64; anything with a fraction or exponent, or an integer too large, goes through Decimal.
    std::optional<ParseError> lexNumber(Token &token)
    {
        const qsizetype start = m_pos;
        bool isInteger = true;
        while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
            ++m_pos;
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('.') && peekDigit(1)) {
            isInteger = false;
            ++m_pos;
            while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                ++m_pos;
        }
        if (m_pos < m_text.size()
            && (m_text.at(m_pos) == QLatin1Char('e') || m_text.at(m_pos) == QLatin1Char('E'))) {
            qsizetype p = m_pos + 1;
            if (p < m_text.size()
                && (m_text.at(p) == QLatin1Char('+') || m_text.at(p) == QLatin1Char('-')))
                ++p;
            if (p < m_text.size() && m_text.at(p).isDigit()) {
                isInteger = false;
                m_pos = p;
                while (m_pos < m_text.size() && m_text.at(m_pos).isDigit())
                    ++m_pos;
            }
        }
        // A number running straight into a letter, underscore or dot is refused as a whole:
        // "12abc", "1.2.3" and "1e" all fail here with the number's start position.
        if (m_pos < m_text.size() && (isWordPart(m_text.at(m_pos)) || m_text.at(m_pos) == QLatin1Char('.')))
            return ParseError{QStringLiteral("Malformed number"), start};
        const QString literal = m_text.mid(start, m_pos - start);
        token.type = TokenType::Number;
        if (isInteger) {
            bool ok = false;
            // toLongLong fails on overflow, e.g. "9223372036854775808", which then falls through
            // to Decimal instead of being an error.
            const qint64 v = literal.toLongLong(&ok);
            if (ok) {
                token.value = v;
                return std::nullopt;
            }
        }
        // A DecimalError leaves d empty, which is reported as out of range at the literal's start.
        std::optional<Decimal> d;
        try {
            d = Decimal::fromString(literal);
        } catch (const DecimalError &) {
            d.reset();
        }
        if (!d)
            return ParseError{QStringLiteral("Number out of range"), start};
        token.value = toVariant(*d);
        return std::nullopt;
    }

    // Reads a whole dotted key path as one token: segments of word characters, each optionally led
    // by '@', joined by single dots. A segment may not begin with a digit, so "a.", "a..b" and
    // "a.1" are malformed key paths.
    std::optional<ParseError> lexWord(Token &token)
    {
        const qsizetype start = m_pos;
        if (m_text.at(m_pos) == QLatin1Char('#')) {
            token.escaped = true;
            ++m_pos;
            if (m_pos >= m_text.size() || !isWordStart(m_text.at(m_pos)))
                return ParseError{QStringLiteral("Expected a key after '#'"), start};
        }
        while (true) {
            // One segment: a name, or an aggregate such as "@sum".
            if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('@'))
                ++m_pos;
            if (m_pos >= m_text.size() || !(isWordPart(m_text.at(m_pos)))
                || m_text.at(m_pos).isDigit())
                return ParseError{QStringLiteral("Malformed key path"), start};
            while (m_pos < m_text.size() && isWordPart(m_text.at(m_pos)))
                ++m_pos;
            if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('.')) {
                ++m_pos;
                continue;
            }
            break;
        }
        token.type = TokenType::Word;
        token.text = m_text.mid(start, m_pos - start);
        // The token text holds the path without the '#'.
        if (token.escaped)
            token.text.remove(0, 1);
        return std::nullopt;
    }

    // The name must start with a letter or underscore; the token keeps it without the '$',
    // matching the Variable expression's name.
    std::optional<ParseError> lexVariable(Token &token)
    {
        const qsizetype start = m_pos++;
        if (m_pos >= m_text.size() || !(m_text.at(m_pos).isLetter() || m_text.at(m_pos) == QLatin1Char('_')))
            return ParseError{QStringLiteral("Expected a variable name after '$'"), start};
        while (m_pos < m_text.size() && isWordPart(m_text.at(m_pos)))
            ++m_pos;
        token.type = TokenType::Variable;
        token.text = m_text.mid(start + 1, m_pos - start - 1);
        return std::nullopt;
    }

    // Only the listed conversions are known, so "%%" or "%s" fails at the '%'. The token text is
    // the conversion without '%', and formatArgument decides by it: "@" a value, "K" a key path, a
    // trailing "f" a decimal, all others an integer.
    std::optional<ParseError> lexFormat(Token &token)
    {
        static const char *const specifiers[] = {"@", "K", "lld", "lli", "llu", "ld", "li", "lu",
                                                  "lf", "d", "i", "u", "f"};
        const qsizetype start = m_pos++;
        for (const char *specifier : specifiers) {
            const QLatin1String s(specifier);
            if (QStringView(m_text).mid(m_pos).startsWith(s)) {
                m_pos += s.size();
                token.type = TokenType::Format;
                token.text = s;
                return std::nullopt;
            }
        }
        return ParseError{QStringLiteral("Unknown format specifier"), start};
    }

    // Letters are case-folded and only c, d and n are accepted; parseComparison reads only c and d
    // from the result, so 'n' sets no option. "[]" yields an empty option set, and a missing ']'
    // is reported at the '['.
    std::optional<ParseError> lexOptions(Token &token)
    {
        const qsizetype start = m_pos++;
        QString options;
        while (m_pos < m_text.size() && m_text.at(m_pos) != QLatin1Char(']')) {
            const QChar c = m_text.at(m_pos++).toLower();
            if (c != QLatin1Char('c') && c != QLatin1Char('d') && c != QLatin1Char('n'))
                return ParseError{QStringLiteral("Unknown operator option"), m_pos - 1};
            options.append(c);
        }
        if (m_pos >= m_text.size())
            return ParseError{QStringLiteral("Expected ']'"), start};
        ++m_pos;
        token.type = TokenType::Options;
        token.text = options;
        return std::nullopt;
    }

    std::optional<ParseError> lexPunctOrOperator(Token &token)
    {
        // Two-character operators come before their one-character prefixes, so "<=" is not lexed
        // as "<" followed by "=".
        static const char *const operators[] = {"==", "!=", "<>", "<=", "=<", ">=", "=>", "&&",
                                                "||", "=", "<", ">", "!"};
        const QChar c = m_text.at(m_pos);
        // '-' is punctuation rather than an operator; the parser uses it only as the sign of a
        // number.
        if (QStringLiteral("(){},-").contains(c)) {
            token.type = TokenType::Punct;
            token.text = c;
            ++m_pos;
            return std::nullopt;
        }
        for (const char *op : operators) {
            const QLatin1String s(op);
            if (QStringView(m_text).mid(m_pos).startsWith(s)) {
                m_pos += s.size();
                token.type = TokenType::Operator;
                token.text = s;
                return std::nullopt;
            }
        }
        return ParseError{QStringLiteral("Unexpected character '%1'").arg(c), m_pos};
    }

    // Refers to the caller's text, so a Lexer must not outlive the string it was built from.
    const QString &m_text;
    qsizetype m_pos = 0;
};

// Nesting beyond this is refused rather than risking the stack.
constexpr int kMaxDepth = 200;

// Recursive-descent parser over the token list. Once m_error is set, parse methods return null or
// a default expression, and callers check m_error rather than the value returned.
class Parser
{
public:
    Parser(std::vector<Token> tokens, const QVariantList &arguments)
        : m_tokens(std::move(tokens))
        , m_arguments(arguments)
    {}

    // Besides the grammar, the whole token list must be consumed and every argument used: two
    // arguments for a text with one '%@' gives "Too many format arguments: 2 given, 1 used".
    PredicateNodePtr parseAll()
    {
        PredicateNodePtr root = parseOr();
        if (m_error)
            return nullptr;
        if (current().type != TokenType::End) {
            if (current().type == TokenType::Punct && current().text == QLatin1String(")"))
                fail(QStringLiteral("Unbalanced parenthesis: unexpected ')'"));
            else
                fail(QStringLiteral("Unexpected %1").arg(describe(current())));
            return nullptr;
        }
        if (m_nextArgument < m_arguments.size()) {
            fail(QStringLiteral("Too many format arguments: %1 given, %2 used")
                     .arg(m_arguments.size())
                     .arg(m_nextArgument));
            return nullptr;
        }
        return root;
    }

    const std::optional<ParseError> &error() const { return m_error; }

private:
    // Never out of range, because the list ends with an End token and advance stops there.
    const Token &current() const { return m_tokens[m_index]; }
    void advance()
    {
        if (m_tokens[m_index].type != TokenType::End)
            ++m_index;
    }

    void fail(const QString &message) { fail(message, current().position); }
    // Only the first failure is kept; later calls made while unwinding are ignored, so the message
    // names the original fault.
    void fail(const QString &message, qsizetype position)
    {
        if (!m_error)
            m_error = ParseError{message, position};
    }

    // In "'%%1'" the first '%' stays literal, so a format token is shown as '%@'.
    static QString describe(const Token &token)
    {
        switch (token.type) {
        case TokenType::End: return QStringLiteral("end of text");
        case TokenType::String: return QStringLiteral("string");
        case TokenType::Number: return QStringLiteral("number");
        case TokenType::Variable: return QStringLiteral("'$%1'").arg(token.text);
        case TokenType::Format: return QStringLiteral("'%%1'").arg(token.text);
        case TokenType::Options: return QStringLiteral("'[%1]'").arg(token.text);
        default: return QStringLiteral("'%1'").arg(token.text);
        }
    }

    // Escaped words never count as keywords, so "#OR" can't be taken for the operator.
    bool atKeyword(const char *keyword) const
    {
        return current().type == TokenType::Word && !current().escaped
               && isKeyword(current().text, keyword);
    }
    bool atOperator(const char *op) const
    {
        return current().type == TokenType::Operator && current().text == QLatin1String(op);
    }
    bool atPunct(const char *p) const
    {
        return current().type == TokenType::Punct && current().text == QLatin1String(p);
    }

    // One child is returned unwrapped, so a lone comparison never sits in an And or Or. Each child
    // was itself built here, so flattening one level is enough: "a OR (b OR c)" gives one Or with
    // three children, and a junction always has two or more.
    static PredicateNodePtr makeJunction(PredicateNode::Kind kind, std::vector<PredicateNodePtr> children)
    {
        if (children.size() == 1)
            return children.front();
        auto node = std::make_shared<PredicateNode>();
        node->kind = kind;
        for (auto &child : children) {
            // Flatten "a AND (b AND c)" into one level.
            if (child->kind == kind)
                node->children.insert(node->children.end(), child->children.begin(), child->children.end());
            else
                node->children.push_back(child);
        }
        return node;
    }

    // OR binds loosest, so "a OR b AND c" yields Or(a, And(b, c)). Depth is counted here and not
    // in parseAnd, since every parenthesised group re-enters through parseOr.
    PredicateNodePtr parseOr()
    {
        if (++m_depth > kMaxDepth) {
            fail(QStringLiteral("Predicate nested too deeply"));
            return nullptr;
        }
        std::vector<PredicateNodePtr> children;
        children.push_back(parseAnd());
        while (!m_error && (atKeyword("OR") || atOperator("||"))) {
            advance();
            children.push_back(parseAnd());
        }
        --m_depth;
        return m_error ? nullptr : makeJunction(PredicateNode::Kind::Or, std::move(children));
    }

    PredicateNodePtr parseAnd()
    {
        std::vector<PredicateNodePtr> children;
        children.push_back(parseNot());
        while (!m_error && (atKeyword("AND") || atOperator("&&"))) {
            advance();
            children.push_back(parseNot());
        }
        return m_error ? nullptr : makeJunction(PredicateNode::Kind::And, std::move(children));
    }

    // NOT takes the next NOT or primary only, so "NOT a AND b" is And(Not(a), b); chained NOTs
    // recurse and each one counts toward the depth limit.
    PredicateNodePtr parseNot()
    {
        if (atKeyword("NOT") || atOperator("!")) {
            advance();
            if (++m_depth > kMaxDepth) {
                fail(QStringLiteral("Predicate nested too deeply"));
                return nullptr;
            }
            PredicateNodePtr child = parseNot();
            --m_depth;
            if (m_error)
                return nullptr;
            auto node = std::make_shared<PredicateNode>();
            node->kind = PredicateNode::Kind::Not;
            node->children.push_back(child);
            return node;
        }
        return parsePrimary();
    }

    PredicateNodePtr parsePrimary()
    {
        // The group returns its inner node itself; no node marks the parentheses, so grouping
        // shows only in the tree's shape.
        if (atPunct("(")) {
            const qsizetype open = current().position;
            advance();
            PredicateNodePtr inner = parseOr();
            if (m_error)
                return nullptr;
            if (!atPunct(")")) {
                // For "(a == 1" the End token is current, so the message gives the '(' offset 0
                // while the fault position is 7, the text length.
                if (current().type == TokenType::End)
                    fail(QStringLiteral("Unbalanced parenthesis: '(' at position %1 is not closed").arg(open));
                else
                    fail(QStringLiteral("Expected ')' instead of %1").arg(describe(current())));
                return nullptr;
            }
            advance();
            return inner;
        }
        if (atKeyword("TRUEPREDICATE") || atKeyword("FALSEPREDICATE")) {
            auto node = std::make_shared<PredicateNode>();
            node->kind = atKeyword("TRUEPREDICATE") ? PredicateNode::Kind::True : PredicateNode::Kind::False;
            advance();
            return node;
        }
        // Collection modifiers are refused outright, quoting the word as written.
        for (const char *modifier : {"ANY", "ALL", "SOME", "NONE"}) {
            if (atKeyword(modifier)) {
                fail(QStringLiteral("'%1' is not supported").arg(current().text));
                return nullptr;
            }
        }
        return parseComparison();
    }

    // A comparison is always expression, operator, optional [options], expression; options written
    // before the operator fail in parseOperator.
    PredicateNodePtr parseComparison()
    {
        auto node = std::make_shared<PredicateNode>();
        node->kind = PredicateNode::Kind::Comparison;
        node->lhs = parseExpression();
        if (m_error)
            return nullptr;
        if (!parseOperator(*node))
            return nullptr;
        if (current().type == TokenType::Options) {
            node->options.caseInsensitive = current().text.contains(QLatin1Char('c'));
            node->options.diacriticInsensitive = current().text.contains(QLatin1Char('d'));
            advance();
        }
        // Kept so that a regular expression error points at the start of the pattern.
        const qsizetype rhsPosition = current().position;
        node->rhs = parseExpression();
        if (m_error)
            return nullptr;
        // Only a constant string pattern, written literally or given through %@, can be checked
        // now; a pattern from a $variable is left for evaluation.
        if (node->op == PredicateOperator::Matches && node->rhs.kind == PredicateExpression::Kind::Constant
            && PredicateValues::isString(node->rhs.value)) {
            const QRegularExpression re(node->rhs.value.toString());
            if (!re.isValid()) {
                fail(QStringLiteral("Invalid regular expression: %1").arg(re.errorString()), rhsPosition);
                return nullptr;
            }
        }
        return node;
    }

    // Symbol and word spellings share operators: "=" and "==" are Equal, "<>" and "!=" NotEqual,
    // "=<" and "<=" LessOrEqual. Word operators ignore case and an escaped word is never one;
    // BETWEEN is recognised only to be refused. Junction operators such as "&&" reach the error
    // below.
    bool parseOperator(PredicateNode &node)
    {
        const Token &token = current();
        if (token.type == TokenType::Operator) {
            static const struct { const char *text; PredicateOperator op; } table[] = {
                {"==", PredicateOperator::Equal},        {"=", PredicateOperator::Equal},
                {"!=", PredicateOperator::NotEqual},     {"<>", PredicateOperator::NotEqual},
                {"<", PredicateOperator::Less},          {"<=", PredicateOperator::LessOrEqual},
                {"=<", PredicateOperator::LessOrEqual},  {">", PredicateOperator::Greater},
                {">=", PredicateOperator::GreaterOrEqual}, {"=>", PredicateOperator::GreaterOrEqual},
            };
            for (const auto &entry : table) {
                if (token.text == QLatin1String(entry.text)) {
                    node.op = entry.op;
                    advance();
                    return true;
                }
            }
        }
        if (token.type == TokenType::Word && !token.escaped) {
            static const struct { const char *text; PredicateOperator op; } table[] = {
                {"CONTAINS", PredicateOperator::Contains}, {"BEGINSWITH", PredicateOperator::BeginsWith},
                {"ENDSWITH", PredicateOperator::EndsWith}, {"LIKE", PredicateOperator::Like},
                {"MATCHES", PredicateOperator::Matches},   {"IN", PredicateOperator::In},
            };
            for (const auto &entry : table) {
                if (isKeyword(token.text, entry.text)) {
                    node.op = entry.op;
                    advance();
                    return true;
                }
            }
            if (isKeyword(token.text, "BETWEEN")) {
                fail(QStringLiteral("'%1' is not supported").arg(token.text));
                return false;
            }
        }
        if (token.type == TokenType::End)
            fail(QStringLiteral("Expected a comparison operator at the end of the text"));
        else
            fail(QStringLiteral("Expected a comparison operator instead of %1").arg(describe(token)));
        return false;
    }

    PredicateExpression parseExpression()
    {
        // Lists hold expressions and '-' precedes one: both nest, so both count.
        if (++m_depth > kMaxDepth) {
            fail(QStringLiteral("Predicate nested too deeply"));
            return {};
        }
        PredicateExpression expr = parseExpressionHere();
        --m_depth;
        return expr;
    }

    PredicateExpression parseExpressionHere()
    {
        // On failure the expression returned is a default Constant; only m_error tells the caller
        // it is not a real null.
        const Token token = current();
        PredicateExpression expr;
        switch (token.type) {
        case TokenType::String:
        case TokenType::Number:
            advance();
            return PredicateExpression::constant(token.value);
        case TokenType::Variable:
            advance();
            expr.kind = PredicateExpression::Kind::Variable;
            expr.name = token.text;
            return expr;
        case TokenType::Format:
            advance();
            return formatArgument(token);
        case TokenType::Word:
            advance();
            return word(token);
        case TokenType::Punct:
            if (token.text == QLatin1String("{")) {
                advance();
                return list(token);
            }
            if (token.text == QLatin1String("-")) {
                advance();
                return negated(token);
            }
            break;
        default:
            break;
        }
        if (token.type == TokenType::End)
            fail(QStringLiteral("Expected a value or key path at the end of the text"));
        else
            fail(QStringLiteral("Expected a value or key path instead of %1").arg(describe(token)));
        return expr;
    }

    // Unescaped words are tried as literals first: YES/TRUE, NO/FALSE and NIL/NULL in any case
    // become constants, and SELF the evaluated object. Any other reserved word is refused here,
    // which makes "a == AND" an error.
    PredicateExpression word(const Token &token)
    {
        PredicateExpression expr;
        QString name = token.text;
        if (!token.escaped) {
            if (isKeyword(name, "YES") || isKeyword(name, "TRUE"))
                return PredicateExpression::constant(true);
            if (isKeyword(name, "NO") || isKeyword(name, "FALSE"))
                return PredicateExpression::constant(false);
            if (isKeyword(name, "NIL") || isKeyword(name, "NULL"))
                return PredicateExpression::constant(QVariant());
            if (isKeyword(name, "SELF")) {
                expr.kind = PredicateExpression::Kind::Self;
                return expr;
            }
            for (const char *reserved : kReservedWords) {
                if (isKeyword(name, reserved)) {
                    fail(QStringLiteral("Expected a value or key path instead of '%1'").arg(name),
                         token.position);
                    return expr;
                }
            }
            // A leading "SELF." is dropped so "SELF.name" and "name" build the same key path;
            // "#SELF.name" keeps it, as escaped words skip all of this.
            if (name.startsWith(QLatin1String("SELF."), Qt::CaseInsensitive))
                name.remove(0, 5);
        }
        expr.kind = PredicateExpression::Kind::KeyPath;
        expr.name = name;
        return expr;
    }

    // Elements are full expressions, so lists nest and may hold variables or format arguments.
    // "{}" is an empty list, while "{1,}" fails because '}' is not a value.
    PredicateExpression list(const Token &open)
    {
        PredicateExpression expr;
        expr.kind = PredicateExpression::Kind::List;
        if (atPunct("}")) {
            advance();
            return expr;
        }
        while (!m_error) {
            expr.elements.push_back(parseExpression());
            if (m_error)
                break;
            if (atPunct(",")) {
                advance();
                continue;
            }
            if (atPunct("}")) {
                advance();
                break;
            }
            if (current().type == TokenType::End)
                fail(QStringLiteral("Unbalanced brace: '{' at position %1 is not closed").arg(open.position));
            else
                fail(QStringLiteral("Expected ',' or '}' instead of %1").arg(describe(current())));
        }
        return expr;
    }

    // '-' applies to the following expression, which must come out a numeric, non-bool constant:
    // "-5", "- -5" and "-%d" work, "-$x" and "-YES" do not. A qint64 is negated directly except
    // the minimum, whose negation does not fit and goes through Decimal.
    PredicateExpression negated(const Token &minus)
    {
        PredicateExpression expr = parseExpression();
        if (m_error)
            return expr;
        if (expr.kind == PredicateExpression::Kind::Constant && PredicateValues::isNumeric(expr.value)
            && expr.value.typeId() != QMetaType::Bool) {
            if (expr.value.typeId() == QMetaType::LongLong
                && expr.value.toLongLong() != std::numeric_limits<qint64>::min())
                return PredicateExpression::constant(-expr.value.toLongLong());
            if (const std::optional<Decimal> d = decimalFromVariant(expr.value))
                return PredicateExpression::constant(toVariant(-*d));
        }
        fail(QStringLiteral("'-' must precede a number"), minus.position);
        return expr;
    }

    // Each format token takes the next argument in order of appearance; messages count arguments
    // from 1.
    PredicateExpression formatArgument(const Token &token)
    {
        PredicateExpression expr;
        if (m_nextArgument >= m_arguments.size()) {
            fail(QStringLiteral("Too few format arguments: no value for '%%1'").arg(token.text),
                 token.position);
            return expr;
        }
        const int index = m_nextArgument++;
        const QVariant &argument = m_arguments.at(index);
        const QString &conversion = token.text;
        // Anything PredicateValues::asList accepts becomes a list constant, which suits IN %@; a
        // value isMissing reports becomes null.
        if (conversion == QLatin1String("@")) {
            if (const std::optional<QVariantList> list = PredicateValues::asList(argument))
                return PredicateExpression::constant(*list);
            return PredicateExpression::constant(PredicateValues::isMissing(argument) ? QVariant() : argument);
        }
        // %K supplies a key path instead of a value. It must be a string of letter- or
        // underscore-led segments, each optionally led by '@', joined by dots; unlike a written
        // word it is not checked against reserved words and keeps a leading "SELF.".
        if (conversion == QLatin1String("K")) {
            static const QRegularExpression keyPath(
                QStringLiteral("^@?[\\p{L}_][\\p{L}\\p{N}_]*(\\.@?[\\p{L}_][\\p{L}\\p{N}_]*)*$"));
            const QString name = argument.toString();
            if (!PredicateValues::isString(argument) || !keyPath.match(name).hasMatch()) {
                fail(QStringLiteral("Format argument %1 for '%K' is not a key path").arg(index + 1),
                     token.position);
                return expr;
            }
            expr.kind = PredicateExpression::Kind::KeyPath;
            expr.name = name;
            return expr;
        }
        // Numeric conversions accept a number or a string, as far as decimalFromVariant can read
        // it.
        std::optional<Decimal> number;
        if (PredicateValues::isNumeric(argument) || PredicateValues::isString(argument))
            number = decimalFromVariant(argument);
        // %f and %lf keep the value as a decimal; every other numeric conversion needs toInt64 to
        // succeed and yields a qint64 constant.
        if (conversion.endsWith(QLatin1Char('f'))) {
            if (!number) {
                fail(QStringLiteral("Format argument %1 for '%%2' is not a number").arg(index + 1).arg(conversion),
                     token.position);
                return expr;
            }
            return PredicateExpression::constant(toVariant(*number));
        }
        const std::optional<qint64> integer = number ? number->toInt64() : std::nullopt;
        if (!integer) {
            fail(QStringLiteral("Format argument %1 for '%%2' is not an integer").arg(index + 1).arg(conversion),
                 token.position);
            return expr;
        }
        return PredicateExpression::constant(*integer);
    }

    std::vector<Token> m_tokens;
    // Refers to the caller's list, which must outlive the parser.
    const QVariantList &m_arguments;
    size_t m_index = 0;
    // Index of the next unused argument; parseAll reports any argument at or beyond it as unused.
    int m_nextArgument = 0;
    // Raised for each OR level, NOT and expression on the way down and lowered on return.
    int m_depth = 0;
    std::optional<ParseError> m_error;
};

// Caps the quoted text in messages at 200 UTF-16 units plus an ellipsis; the reported position
// still refers to the full text.
QString excerpt(const QString &text)
{
    constexpr qsizetype limit = 200;
    return text.size() <= limit ? text : text.left(limit) + QStringLiteral("…");
}

} // namespace

// The whole text is lexed before parsing starts, so a lexical fault anywhere is reported even when
// a syntax fault comes earlier. "(a == 1" gives "Unbalanced parenthesis: '(' at position 0 is not
// closed at position 7 in "(a == 1"".
PredicateParseResult PredicateParser::parse(const QString &text, const QVariantList &formatArguments)
{
    PredicateParseResult result;
    std::vector<Token> tokens;
    std::optional<ParseError> error = Lexer(text).run(tokens);
    PredicateNodePtr root;
    if (!error) {
        Parser parser(std::move(tokens), formatArguments);
        root = parser.parseAll();
        error = parser.error();
    }
    if (error) {
        // The offset is narrowed to int for the result.
        result.position = int(error->position);
        result.error = QStringLiteral("%1 at position %2 in \"%3\"")
                           .arg(error->message)
                           .arg(error->position)
                           .arg(excerpt(text));
        return result;
    }
    // On success error stays empty and position stays -1.
    result.predicate = Predicate(root);
    return result;
}
