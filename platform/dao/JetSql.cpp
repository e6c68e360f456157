/*
 * Translates a Jet SQL statement or expression into SQLite's dialect. The text is first cut into
 * tokens, then Translator walks them once with a single cursor, building the output as it reads,
 * without a syntax tree. Clauses are copied word by word by statement(), while expressions go
 * through a precedence parser that adds parentheses where SQLite binds differently and turns
 * operators and functions into jet_ calls. Those calls need the functions to be registered on the
 * connection that runs the result. Constructs without a translation raise an Error with errSyntax.
 */
#include "platform/dao/JetSql.h"

#include "platform/dao/Error.h"
#include "platform/dao/JetFunctions.h"
#include "platform/types/DateTime.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <vector>

namespace tvn::dao {

namespace {

// Ident is a bare word, keywords included; QIdent is a name from square brackets, which is
// therefore not taken for a keyword. End closes the token list.
enum class Tk { End, Ident, QIdent, String, Number, Date, Param, Op };

struct Token {
    Tk kind = Tk::End;
    QString text; // identifier/op text, string contents, number text, ISO date text
    qsizetype pos = 0;
};

[[noreturn]] void syntaxError(const QString& sql, const QString& what)
{
    throw Error(errSyntax, QStringLiteral("SQL 文の構文エラーです (%1): %2").arg(what, sql));
}

bool isWordStart(QChar c)
{
    // Every character beyond ASCII counts as part of a word, so Japanese table and column names
    // need no brackets.
    return c.isLetter() || c == u'_' || c.unicode() > 0x7f;
}
bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c.unicode() > 0x7f;
}
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int expandYear(int y, int digits)
{
    // digits is the number of digits typed, not the size of the number: "05" becomes 2005 and "30"
    // becomes 1930, while a year typed with three or four digits is kept.
    if (digits > 2)
        return y;
    return y < 30 ? 2000 + y : 1900 + y; // the usual two-digit year window
}

// The contents of a #...# literal: y/m/d or y-m-d (four-digit year),
// m/d/y (the engine's order when the year comes last), with an optional
// time h:nn[:ss] [AM|PM]; or a time alone (it lies on 1899-12-30).
std::optional<QString> dateLiteral(const QString& body)
{
    // Groups 1 to 3 are the date parts, 4 to 6 the time and 7 the AM/PM mark. Both halves are
    // optional in the pattern, so an empty literal would match; the test after it refuses that.
    static const QRegularExpression re(QStringLiteral(
        R"(^\s*(?:(\d{1,4})[-/](\d{1,2})[-/](\d{1,4}))?\s*(?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?\s*([AaPp][Mm])?)?\s*$)"));
    const auto m = re.match(body);
    if (!m.hasMatch() || (m.capturedLength(1) == 0 && m.capturedLength(4) == 0))
        return std::nullopt;
    QDate date(1899, 12, 30);
    if (m.capturedLength(1)) {
        int y, mo, d;
        // Three or more leading digits mean that the year comes first. Otherwise the month leads:
        // 3/4/25 is 4 March 2025. Impossible dates, such as month 13, are left to QDate::isValid.
        if (m.capturedLength(1) >= 3) {
            y = m.captured(1).toInt();
            mo = m.captured(2).toInt();
            d = m.captured(3).toInt();
        } else {
            mo = m.captured(1).toInt();
            d = m.captured(2).toInt();
            y = expandYear(m.captured(3).toInt(), int(m.capturedLength(3)));
        }
        date = QDate(y, mo, d);
        if (!date.isValid())
            return std::nullopt;
    }
    QTime time(0, 0);
    if (m.capturedLength(4)) {
        int h = m.captured(4).toInt();
        const QString ampm = m.captured(7).toUpper();
        if (!ampm.isEmpty()) {
            if (h < 1 || h > 12)
                return std::nullopt;
            // The remainder by 12 makes 12 AM hour 0 and 12 PM hour 12, while 3 PM becomes 15.
            h = (h % 12) + (ampm == u"PM" ? 12 : 0);
        }
        time = QTime(h, m.captured(5).toInt(), m.capturedLength(6) ? m.captured(6).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    return DateTime::fromDateTime(date, time).toIso();
}

// Cuts the whole text into tokens before any parsing, so an unclosed quote or a stray character
// fails first, whatever the grammar around it. The list ends with an End token, on which peek()
// and next() rely.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c == u'\'' || c == u'"') {
            // Both quotes delimit texts; the quote itself is doubled inside.
            QString v;
            ++i;
            for (;;) {
                if (i >= n)
                    syntaxError(s, QStringLiteral("文字列が閉じていません"));
                if (s[i] == c) {
                    // Two quotes in a row stand for one and do not close the text: 'it''s' yields
                    // it's. Just the delimiting kind is doubled, so a double quote inside single
                    // quotes is an ordinary character.
                    if (i + 1 < n && s[i + 1] == c) {
                        v += c;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                v += s[i++];
            }
            t.kind = Tk::String;
            t.text = v;
        } else if (c == u'[') {
            // The name runs to the next "]" with no escape, so it may hold blanks and keywords.
            // The brackets are dropped here, and quoteIdent puts SQLite's quotes on later.
            const qsizetype e = s.indexOf(u']', i + 1);
            if (e < 0)
                syntaxError(s, QStringLiteral("[ が閉じていません"));
            t.kind = Tk::QIdent;
            t.text = s.mid(i + 1, e - i - 1);
            i = e + 1;
        } else if (c == u'#') {
            const qsizetype e = s.indexOf(u'#', i + 1);
            if (e < 0)
                syntaxError(s, QStringLiteral("日付リテラルが閉じていません"));
            const auto iso = dateLiteral(s.mid(i + 1, e - i - 1));
            if (!iso)
                syntaxError(s, QStringLiteral("日付リテラル %1 が不正です").arg(s.mid(i, e - i + 1)));
            // The token carries the canonical ISO text, the form in which the jet_ functions take
            // dates, and not what was typed.
            t.kind = Tk::Date;
            t.text = *iso;
            i = e + 1;
        } else if (isDigit(c) || (c == u'.' && i + 1 < n && isDigit(s[i + 1]))) {
            qsizetype j = i;
            while (j < n && isDigit(s[j]))
                ++j;
            if (j < n && s[j] == u'.') {
                ++j;
                while (j < n && isDigit(s[j]))
                    ++j;
            }
            if (j < n && (s[j] == u'E' || s[j] == u'e')) {
                qsizetype k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-'))
                    ++k;
                // The exponent is taken when at least one digit follows. Otherwise j stays on the
                // "E", and the word check below refuses the number, as it does 12abc.
                if (k < n && isDigit(s[k])) {
                    while (k < n && isDigit(s[k]))
                        ++k;
                    j = k;
                }
            }
            if (j < n && isWordChar(s[j]))
                syntaxError(s, QStringLiteral("数値 %1 が不正です").arg(s.mid(i, j - i + 1)));
            t.kind = Tk::Number;
            t.text = s.mid(i, j - i);
            // Gives the number a digit on both sides of the point or no point at all: .5 becomes
            // 0.5 and 5. becomes 5.
            if (t.text.startsWith(u'.'))
                t.text.prepend(u'0');
            if (t.text.endsWith(u'.'))
                t.text.chop(1);
            i = j;
        } else if (isWordStart(c)) {
            qsizetype j = i;
            while (j < n && isWordChar(s[j]))
                ++j;
            t.kind = Tk::Ident;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == u'?') {
            t.kind = Tk::Param;
            t.text = QStringLiteral("?");
            ++i;
        } else {
            // The two-character operators are tried first, or "<=" would be read as "<" followed
            // by "=".
            static const QString two[] = { QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=") };
            t.kind = Tk::Op;
            for (const QString& op : two)
                if (s.mid(i, 2) == op)
                    t.text = op;
            if (t.text.isEmpty()) {
                if (!QStringLiteral("(),.;=<>+-*/\\&^").contains(c))
                    syntaxError(s, QStringLiteral("文字 %1 は使えません").arg(c));
                t.text = c;
            }
            i += t.text.size();
        }
        out.push_back(t);
    }
    Token end;
    // The default kind is End, so this token needs just its position.
    end.pos = n;
    out.push_back(end);
    return out;
}

// Words that end an expression: the clauses and joins of a statement.
bool isClauseWord(const QString& w)
{
    // infixStrength gives these words no strength, so an expression stops in front of them. They
    // are also refused as a bare table alias or operand; in square brackets they can still be
    // names, because those tokens are QIdent.
    static const QStringList words = {
        QStringLiteral("SELECT"),
        QStringLiteral("FROM"),
        QStringLiteral("WHERE"),
        QStringLiteral("GROUP"),
        QStringLiteral("ORDER"),
        QStringLiteral("BY"),
        QStringLiteral("HAVING"),
        QStringLiteral("AS"),
        QStringLiteral("ON"),
        QStringLiteral("INNER"),
        QStringLiteral("LEFT"),
        QStringLiteral("RIGHT"),
        QStringLiteral("OUTER"),
        QStringLiteral("JOIN"),
        QStringLiteral("UNION"),
        QStringLiteral("ALL"),
        QStringLiteral("DISTINCT"),
        QStringLiteral("DISTINCTROW"),
        QStringLiteral("TOP"),
        QStringLiteral("PERCENT"),
        QStringLiteral("INTO"),
        QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"),
        QStringLiteral("DELETE"),
        QStringLiteral("SET"),
        QStringLiteral("VALUES"),
        QStringLiteral("ASC"),
        QStringLiteral("DESC"),
        QStringLiteral("TRANSFORM"),
        QStringLiteral("PIVOT"),
        QStringLiteral("PARAMETERS"),
        QStringLiteral("WITH"),
        QStringLiteral("CREATE"),
        QStringLiteral("DROP"),
        QStringLiteral("ALTER"),
        QStringLiteral("TABLE"),
        QStringLiteral("INDEX"),
    };
    return words.contains(w, Qt::CaseInsensitive);
}

// A translated piece of SQL with the strength of its outermost operator, which is all a caller
// needs to decide on parentheses. Function calls, names, literals and parenthesised text keep the
// default 100 and are not wrapped again.
struct Ex {
    QString sql;
    int prec = 100; // SQLite binding of the outermost operator; 100 = an operand
};

// SQLite's binding strengths, loosest first.
constexpr int pOr = 1, pAnd = 2, pNot = 3, pEq = 4, pRel = 5, pAdd = 7, pMul = 8, pUnary = 10;

QString paren(const Ex& e, bool need)
{
    return need ? u'(' + e.sql + u')' : e.sql;
}

QString quoteText(const QString& v)
{
    QString q = v;
    // Doubling the quote keeps the contents inside the literal: it's is written 'it''s'.
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

// Writes a bracketed name in SQLite's double quotes, so [a b] becomes "a b"; a double quote inside
// the name is doubled.
QString quoteIdent(const QString& v)
{
    QString q = v;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// A recursive-descent parser for one text: at_ moves forward through the tokens and params_ counts
// the placeholders on the way. An object serves a single call of statementText or expressionText,
// since neither resets the cursor.
class Translator {
public:
    explicit Translator(const QString& sql)
        : src_(sql)
        , toks_(tokenize(sql))
    {
    }

    JetSqlStatement statementText()
    {
        // The statement stops at ";", at an unmatched ")" or at the end. One ";" is accepted, and
        // anything after it is an error, so a second statement cannot follow.
        JetSqlStatement st;
        st.sql = statement(false, Ctx::Expr);
        if (peek().kind == Tk::Op && peek().text == u";")
            next();
        if (peek().kind != Tk::End)
            fail(QStringLiteral("余分な語句 %1").arg(peek().text));
        st.parameterCount = params_;
        return st;
    }

    QString expressionText()
    {
        if (peek().kind == Tk::End)
            fail(QStringLiteral("式がありません"));
        const Ex e = expr(0);
        if (peek().kind != Tk::End)
            fail(QStringLiteral("余分な語句 %1").arg(peek().text));
        return e.sql;
    }

private:
    // What a name means at the cursor: in Table it is copied as a table or column name, in Expr it
    // starts an expression. Clause words switch between the two.
    enum class Ctx { Expr, Table };

    // A reference, not a copy, used for error messages; the string given to the constructor has to
    // outlive the translator.
    const QString& src_;
    std::vector<Token> toks_;
    std::size_t at_ = 0;
    int params_ = 0;

    [[noreturn]] void fail(const QString& what) const { syntaxError(src_, what); }

    // Reading past the end gives the End token again, so looking two tokens ahead needs no bounds
    // check. The list does not change after construction, so a reference from here stays valid
    // while the cursor moves.
    const Token& peek(std::size_t ahead = 0) const { return toks_[std::min(at_ + ahead, toks_.size() - 1)]; }
    // Returns a copy and does not move beyond the End token, so a loop that keeps calling it still
    // meets End.
    Token next()
    {
        Token t = peek();
        if (at_ < toks_.size() - 1)
            ++at_;
        return t;
    }
    bool isOp(const Token& t, const char* op) const
    {
        return t.kind == Tk::Op && t.text == QLatin1String(op);
    }
    bool isWord(const Token& t, const char* w) const
    {
        return t.kind == Tk::Ident && t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    void expectOp(const char* op)
    {
        if (!isOp(peek(), op))
            fail(QStringLiteral("%1 が必要です").arg(QLatin1String(op)));
        next();
    }
    void expectWord(const char* w)
    {
        if (!isWord(peek(), w))
            fail(QStringLiteral("%1 が必要です").arg(QLatin1String(w)));
        next();
    }

    static void append(QString& out, const QString& chunk)
    {
        // Joins two pieces with one blank, except after "(" or "." and before ")", "," or ".",
        // where none is wanted.
        if (!out.isEmpty() && !out.endsWith(u'(') && !out.endsWith(u'.') && !chunk.startsWith(u')')
            && !chunk.startsWith(u',') && !chunk.startsWith(u'.'))
            out += u' ';
        out += chunk;
    }

    // A name, possibly qualified (t.col, t.*, [a b].[c]).
    QString name()
    {
        // Reads parts as long as a "." follows. A "*" is accepted after at least one part and ends
        // the name, so t.* passes and a lone "*" fails here. Bare words are copied as typed, and
        // bracketed ones are quoted.
        QString out;
        for (;;) {
            const Token t = next();
            if (t.kind == Tk::Ident)
                out += t.text;
            else if (t.kind == Tk::QIdent)
                out += quoteIdent(t.text);
            else if (isOp(t, "*") && !out.isEmpty())
                return out + u'*';
            else
                fail(QStringLiteral("名前が必要です"));
            if (!isOp(peek(), "."))
                return out;
            next();
            out += u'.';
        }
    }

    // One statement, up to its end or (nested) up to the ")" that closes it.
    QString statement(bool nested, Ctx ctx)
    {
        QString out;
        QString first; // the statement's first word
        // The count from TOP, held back until the statement ends, because SQLite writes it as a
        // LIMIT at the end.
        QString limit;
        bool afterUpdate = false;
        for (;;) {
            const Token& t = peek();
            // A ")" ends this statement without being consumed. The caller that read the "("
            // expects it; at the top level statementText reports it as surplus.
            if (t.kind == Tk::End || (t.kind == Tk::Op && (t.text == u";" || t.text == u")")))
                break;
            // LEFT and RIGHT are join words unless a "(" follows, in which case they are the text
            // functions and go on to the expression parser.
            if (t.kind == Tk::Ident && isClauseWord(t.text)
                && !((isWord(t, "LEFT") || isWord(t, "RIGHT")) && isOp(peek(1), "("))) {
                const QString w = t.text.toUpper();
                if (first.isEmpty())
                    first = w;
                if (w == u"TRANSFORM" || w == u"PIVOT" || w == u"PARAMETERS" || w == u"CREATE" || w == u"DROP"
                    || w == u"ALTER" || w == u"WITH")
                    fail(QStringLiteral("%1 には対応していません").arg(t.text));
                if (w == u"SELECT") {
                    append(out, next().text);
                    // SQLite has no DISTINCTROW, so both words come out as DISTINCT.
                    if (isWord(peek(), "DISTINCTROW") || isWord(peek(), "DISTINCT")) {
                        next();
                        append(out, QStringLiteral("DISTINCT"));
                    } else if (isWord(peek(), "ALL")) {
                        append(out, next().text);
                    }
                    if (isWord(peek(), "TOP")) {
                        next();
                        // The count has to be a literal number without a decimal point; a
                        // placeholder or an expression is refused.
                        if (peek().kind != Tk::Number || peek().text.contains(u'.'))
                            fail(QStringLiteral("TOP の後に件数が必要です"));
                        limit = next().text;
                        if (isWord(peek(), "PERCENT"))
                            fail(QStringLiteral("TOP ... PERCENT には対応していません"));
                    }
                    ctx = Ctx::Expr;
                    continue;
                }
                if (w == u"INTO" && first == u"SELECT")
                    fail(QStringLiteral("SELECT ... INTO には対応していません"));
                if (w == u"DELETE") {
                    append(out, next().text);
                    // Jet allows DELETE * FROM t and DELETE t.* FROM t, while SQLite wants DELETE
                    // FROM t, so the column part is skipped. The second form is three tokens:
                    // name, dot and star.
                    if (isOp(peek(), "*"))
                        next();
                    else if (peek().kind != Tk::End && isOp(peek(1), ".") && isOp(peek(2), "*"))
                        at_ += 3;
                    ctx = Ctx::Table;
                    continue;
                }
                if (w == u"UPDATE") {
                    next();
                    // update() takes the table part itself. For a single table it returns false
                    // and this loop goes on to SET and WHERE.
                    if (update(out))
                        return out; // the joined form reads the whole statement
                    afterUpdate = true;
                    ctx = Ctx::Table;
                    continue;
                }
                if (w == u"SET" && afterUpdate) {
                    // Assignments are read apart because their "=" is not a comparison and their
                    // targets lose the table qualifier. Switching to Expr afterwards lets the
                    // WHERE part go through the ordinary path.
                    append(out, next().text);
                    append(out, assignments().join(QStringLiteral(", ")));
                    ctx = Ctx::Expr;
                    continue;
                }
                // first belongs to this nesting level, so a subquery with a join in the WHERE of a
                // DELETE has SELECT as its own first word and is accepted.
                if (w == u"JOIN" && first == u"DELETE")
                    fail(QStringLiteral("結合を含む DELETE には対応していません"));
                append(out, next().text);
                // The words listed here decide what follows them. Others, such as AS, INNER or
                // GROUP, leave the context as it is.
                if (w == u"FROM" || w == u"JOIN" || w == u"INTO")
                    ctx = Ctx::Table;
                else if (w == u"WHERE" || w == u"ON" || w == u"HAVING" || w == u"BY" || w == u"VALUES")
                    ctx = Ctx::Expr;
                continue;
            }
            // Commas are copied here at statement level; expr() stops at them, so each column of a
            // list is translated as an expression of its own.
            if (isOp(t, ",")) {
                append(out, next().text);
                continue;
            }
            if (ctx == Ctx::Table) {
                if (isOp(t, "(")) {
                    next();
                    // In a table context a "(" opens a subquery, a nested join or the column list
                    // of INSERT INTO t (a, b). A subquery starts in Expr, and the other two are
                    // read as names until a clause word changes that.
                    const bool sub = isWord(peek(), "SELECT");
                    append(out, QStringLiteral("(") + statement(true, sub ? Ctx::Expr : Ctx::Table));
                    expectOp(")");
                    out += u')';
                    continue;
                }
                if (t.kind == Tk::Ident || t.kind == Tk::QIdent) {
                    append(out, name());
                    continue;
                }
                fail(QStringLiteral("予期しない語句 %1").arg(t.text));
            }
            // An alias after AS in a column list also arrives here and passes through as a plain
            // name.
            append(out, expr(0).sql);
        }
        if (nested && !isOp(peek(), ")"))
            fail(QStringLiteral(") が必要です"));
        // Written before the closing parenthesis of a nested statement, so the limit stays with
        // the subquery whose TOP it came from.
        if (!limit.isEmpty())
            append(out, QStringLiteral("LIMIT ") + limit);
        return out;
    }

    // SET a = x, t.b = y: the targets lose their qualifier, as SQLite wants.
    QStringList assignments(QStringList* qualifiers = nullptr)
    {
        // Jet writes SET t.b = y, where SQLite accepts the bare column b. When the caller passes
        // qualifiers, it gets one entry for each assignment, in order, with "" for an unqualified
        // target.
        QStringList list;
        for (;;) {
            QString qual;
            QString col;
            for (;;) {
                const Token t = next();
                if (t.kind != Tk::Ident && t.kind != Tk::QIdent)
                    fail(QStringLiteral("SET の列名が必要です"));
                const QString part = t.kind == Tk::QIdent ? quoteIdent(t.text) : t.text;
                if (!isOp(peek(), ".")) {
                    col = part;
                    break;
                }
                next();
                // The unquoted text is kept, because it is compared with TableRef::bare; the
                // quoted form in part goes into the output.
                qual = t.text;
            }
            // This takes the first "=" as the assignment. A further one belongs to the value and
            // is a comparison, as in SET a = b = c.
            expectOp("=");
            list << col + QStringLiteral(" = ") + expr(0).sql;
            if (qualifiers)
                *qualifiers << qual;
            if (!isOp(peek(), ","))
                return list;
            next();
        }
    }

    struct TableRef {
        QString name; // as written for SQLite
        QString alias; // empty when none
        QString bare; // the name without quotes, for matching qualifiers
    };

    // Reads a table name with an optional alias, with or without AS. A bare clause word such as
    // SET or INNER ends the reference instead of becoming the alias.
    TableRef tableRef()
    {
        TableRef r;
        const Token t = peek();
        if (t.kind != Tk::Ident && t.kind != Tk::QIdent)
            fail(QStringLiteral("テーブル名が必要です"));
        r.bare = t.text;
        r.name = name();
        if (isWord(peek(), "AS"))
            next();
        if ((peek().kind == Tk::Ident && !isClauseWord(peek().text)) || peek().kind == Tk::QIdent) {
            // With an alias the table is known by that name alone, so the alias replaces the name
            // used for matching qualifiers.
            r.bare = peek().text;
            r.alias = name();
        }
        return r;
    }

    // UPDATE t ...: answers false for a single table (the caller goes on
    // with SET); reads and writes the whole statement for the joined form
    // UPDATE a INNER JOIN b ON c SET ... [WHERE w], which SQLite writes
    // UPDATE a SET ... FROM b WHERE c AND w.
    bool update(QString& out)
    {
        // For example, UPDATE a INNER JOIN b ON a.id = b.id SET a.x = b.y WHERE b.z > 0 becomes
        // UPDATE a SET x = b.y FROM b WHERE (a.id = b.id) AND (b.z > 0). Outer joins are refused,
        // because join conditions moved into WHERE would drop the unmatched rows.
        std::vector<TableRef> tables { tableRef() };
        QStringList conditions;
        while (isWord(peek(), "INNER") || isWord(peek(), "LEFT") || isWord(peek(), "RIGHT")
            || isWord(peek(), "JOIN")) {
            if (!isWord(peek(), "INNER") && !isWord(peek(), "JOIN"))
                fail(QStringLiteral("外部結合を含む UPDATE には対応していません"));
            if (isWord(peek(), "INNER"))
                next();
            expectWord("JOIN");
            tables.push_back(tableRef());
            expectWord("ON");
            // Each condition is parenthesised, since they are later joined with AND and one
            // holding an OR would otherwise fall apart.
            conditions << u'(' + expr(0).sql + u')';
        }
        QString head = QStringLiteral("UPDATE ") + tables[0].name;
        if (tables.size() == 1) {
            if (!tables[0].alias.isEmpty())
                head += QStringLiteral(" AS ") + tables[0].alias;
            append(out, head);
            return false;
        }
        expectWord("SET");
        QStringList quals;
        const QStringList sets = assignments(&quals);
        // The updated table is the one the SET targets name (the first
        // table when they name none); SQLite updates one table only.
        std::optional<std::size_t> target;
        for (const QString& q : quals) {
            if (q.isEmpty())
                continue;
            std::size_t found = tables.size();
            for (std::size_t i = 0; i < tables.size(); ++i)
                if (tables[i].bare.compare(q, Qt::CaseInsensitive) == 0)
                    found = i;
            if (found == tables.size())
                fail(QStringLiteral("SET の %1 が見つかりません").arg(q));
            if (target && *target != found)
                fail(QStringLiteral("複数のテーブルを更新する UPDATE には対応していません"));
            target = found;
        }
        if (!target)
            target = 0;
        QStringList from;
        for (std::size_t i = 0; i < tables.size(); ++i) {
            const QString ref = tables[i].name
                + (tables[i].alias.isEmpty() ? QString() : QStringLiteral(" AS ") + tables[i].alias);
            // The target may be any of the joined tables. When it is the second one, the first
            // moves to the FROM list, which changes nothing for an inner join.
            if (i == *target)
                head = QStringLiteral("UPDATE ") + ref;
            else
                from << ref;
        }
        if (isWord(peek(), "WHERE")) {
            next();
            conditions << u'(' + expr(0).sql + u')';
        }
        // WHERE can be written without a test, because this point is reached with at least one
        // join, and each join has added a condition.
        append(out,
            head + QStringLiteral(" SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                + from.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                + conditions.join(QStringLiteral(" AND ")));
        return true;
    }

    // The binding strength of the infix operator at the cursor in Jet's
    // order (0 when none): Or 4, And 5, comparisons 7, & 8, + - 9, Mod 10,
    // \ 11, * / 12, ^ 14.
    int infixStrength() const
    {
        // A 0 means that the token does not continue the expression, as with a comma, a ")", a
        // clause word or the end. These values steer the grouping of the input, so changing one
        // changes how existing queries are read.
        const Token& t = peek();
        if (t.kind == Tk::Op) {
            static const QStringList cmp = { QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"),
                QStringLiteral(">"), QStringLiteral("<="), QStringLiteral(">=") };
            if (cmp.contains(t.text))
                return 7;
            if (t.text == u"&")
                return 8;
            if (t.text == u"+" || t.text == u"-")
                return 9;
            if (t.text == u"\\")
                return 11;
            if (t.text == u"*" || t.text == u"/")
                return 12;
            if (t.text == u"^")
                return 14;
            return 0;
        }
        if (t.kind != Tk::Ident)
            return 0;
        if (isWord(t, "OR"))
            return 4;
        if (isWord(t, "AND"))
            return 5;
        if (isWord(t, "LIKE") || isWord(t, "IN") || isWord(t, "IS") || isWord(t, "BETWEEN"))
            return 7;
        // NOT is an infix word just in front of LIKE, IN or BETWEEN. Elsewhere it is a prefix,
        // handled by prefix().
        if (isWord(t, "NOT")
            && (isWord(peek(1), "LIKE") || isWord(peek(1), "IN") || isWord(peek(1), "BETWEEN")))
            return 7;
        if (isWord(t, "MOD"))
            return 10;
        if (isWord(t, "XOR") || isWord(t, "EQV") || isWord(t, "IMP"))
            fail(QStringLiteral("%1 には対応していません").arg(t.text));
        return 0;
    }

    Ex expr(int minStrength)
    {
        // Precedence climbing: reads one operand, then takes operators as long as they bind at
        // least as strongly as minStrength. The right side is read with s + 1, so equal operators
        // group from the left: in a - b - c the right side of the first "-" is b alone, and the
        // second one applies to a - b.
        Ex left = prefix();
        for (;;) {
            const int s = infixStrength();
            if (s == 0 || s < minStrength)
                return left;
            const Token op = next();
            if (op.kind == Tk::Op) {
                const QString o = op.text;
                if (o == u"&") {
                    const Ex r = expr(s + 1);
                    // The operands become function arguments, separated by a comma, so they need
                    // no parentheses, and the result counts as an operand.
                    left = { QStringLiteral("jet_cat(%1, %2)").arg(left.sql, r.sql) };
                } else if (o == u"/" || o == u"\\" || o == u"^") {
                    const Ex r = expr(s + 1);
                    const char* fn = o == u"/" ? "jet_div" : o == u"\\" ? "jet_idiv" : "jet_pow";
                    left = { QStringLiteral("%1(%2, %3)").arg(QLatin1String(fn), left.sql, r.sql) };
                } else {
                    // Here s equal to 7 with neither "=" nor "<>" leaves the four ordering
                    // comparisons. Jet treats the six comparisons as equals, but SQLite binds "<"
                    // tighter than "=".
                    const int p = (o == u"=" || o == u"<>") ? pEq
                        : (s == 7)                          ? pRel
                        : (o == u"*")                       ? pMul
                                                            : pAdd;
                    const Ex r = expr(s + 1);
                    // The left side is wrapped when it binds more loosely, the right side also
                    // when it binds equally, since SQLite groups from the left. For a = b < c Jet
                    // compares a = b first; that side has strength 4 against 5, so the output is
                    // (a = b) < c.
                    left = { paren(left, left.prec < p) + u' ' + o + u' ' + paren(r, r.prec <= p), p };
                }
                continue;
            }
            bool negate = false;
            Token w = op;
            if (isWord(w, "NOT")) {
                negate = true;
                // infixStrength has already made sure that LIKE, IN or BETWEEN follows, so w is
                // one of those after this step.
                w = next();
            }
            if (isWord(w, "OR") || isWord(w, "AND")) {
                const int p = isWord(w, "OR") ? pOr : pAnd;
                const Ex r = expr(s + 1);
                left = { paren(left, left.prec < p) + u' ' + w.text.toUpper() + u' ' + paren(r, r.prec <= p),
                    p };
            } else if (isWord(w, "MOD")) {
                const Ex r = expr(s + 1);
                left = { QStringLiteral("jet_mod(%1, %2)").arg(left.sql, r.sql) };
            } else if (isWord(w, "LIKE")) {
                const Ex r = expr(s + 1);
                const QString call = QStringLiteral("jet_like(%1, %2)").arg(left.sql, r.sql);
                // The negated call is marked with the strength of NOT, so that an enclosing
                // comparison puts it in parentheses.
                left = negate ? Ex { QStringLiteral("NOT ") + call, pNot } : Ex { call };
            } else if (isWord(w, "IS")) {
                const bool isNot = isWord(peek(), "NOT");
                if (isNot)
                    next();
                // Just IS NULL and IS NOT NULL are accepted; any other word after IS is a syntax
                // error.
                expectWord("NULL");
                left = { paren(left, left.prec <= pEq)
                        + (isNot ? QStringLiteral(" IS NOT NULL") : QStringLiteral(" IS NULL")),
                    pEq };
            } else if (isWord(w, "BETWEEN")) {
                // The bounds are read with strength 8, above And with 5, so the AND between them
                // is left for expectWord and not taken as a logical operator.
                const Ex lo = expr(s + 1);
                expectWord("AND");
                const Ex hi = expr(s + 1);
                left = { paren(left, left.prec <= pEq)
                        + (negate ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN "))
                        + paren(lo, lo.prec <= pEq) + QStringLiteral(" AND ") + paren(hi, hi.prec <= pEq),
                    pEq };
            } else if (isWord(w, "IN")) {
                expectOp("(");
                QString list;
                // The list is either a subquery or at least one expression; an empty list fails
                // when expr() finds no operand.
                if (isWord(peek(), "SELECT")) {
                    list = statement(true, Ctx::Expr);
                } else {
                    QStringList items;
                    for (;;) {
                        items << expr(0).sql;
                        if (!isOp(peek(), ","))
                            break;
                        next();
                    }
                    list = items.join(QStringLiteral(", "));
                }
                expectOp(")");
                left = { paren(left, left.prec <= pEq)
                        + (negate ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + list + u')',
                    pEq };
            } else {
                fail(QStringLiteral("予期しない語句 %1").arg(w.text));
            }
        }
    }

    Ex prefix()
    {
        const Token& t = peek();
        if (isWord(t, "NOT")) {
            next();
            // Strength 7 takes in comparisons but neither And nor Or, so NOT a = b AND c negates a
            // = b alone.
            const Ex e = expr(7);
            return { QStringLiteral("NOT ") + paren(e, e.prec < pNot), pNot };
        }
        if (isOp(t, "-")) {
            next();
            // Strength 13 lies between * with 12 and ^ with 14, so -2 ^ 2 negates the power, while
            // in -a * b the minus belongs to a.
            const Ex e = expr(13);
            QString s = paren(e, e.prec < pUnary);
            // A blank goes between two minus signs, because "--" starts a comment in SQLite and
            // would swallow the rest of the line. This happens for - -5 and for a negated TRUE,
            // which is written as -1.
            return { (s.startsWith(u'-') ? QStringLiteral("- ") : QStringLiteral("-")) + s, pUnary };
        }
        if (isOp(t, "+")) {
            next();
            // A unary plus has no effect and is left out of the output.
            return expr(13);
        }
        return primary();
    }

    Ex primary()
    {
        const Token t = next();
        switch (t.kind) {
        case Tk::Number:
            return { t.text };
        case Tk::String:
        case Tk::Date:
            // SQLite has no date literal, so a date becomes an ordinary quoted text in its ISO
            // form.
            return { quoteText(t.text) };
        case Tk::Param:
            ++params_;
            return { t.text };
        case Tk::QIdent:
            // Gives the token back so that name() can read the whole qualified name from its first
            // part.
            --at_;
            return { name() };
        case Tk::End:
            fail(QStringLiteral("式が途中で終わっています"));
        case Tk::Op:
            // A star in operand position stands for all columns, as in SELECT * or Count(*).
            if (t.text == u"*")
                return { t.text };
            if (t.text == u"(") {
                if (isWord(peek(), "SELECT")) {
                    const QString sub = statement(true, Ctx::Expr);
                    expectOp(")");
                    return { u'(' + sub + u')' };
                }
                // Usually this is one expression in parentheses. More than one item occurs in
                // VALUES (1, 2), whose rows are read through this same path.
                QStringList items;
                for (;;) {
                    items << expr(0).sql;
                    if (!isOp(peek(), ","))
                        break;
                    next();
                }
                expectOp(")");
                return { u'(' + items.join(QStringLiteral(", ")) + u')' };
            }
            fail(QStringLiteral("予期しない記号 %1").arg(t.text));
        case Tk::Ident:
            break;
        }
        if (isWord(t, "NULL"))
            return { QStringLiteral("NULL") };
        // Jet's True is -1. The minus sign gives it the strength of a unary operator and not of an
        // operand.
        if (isWord(t, "TRUE"))
            return { QStringLiteral("-1"), pUnary };
        if (isWord(t, "FALSE"))
            return { QStringLiteral("0") };
        if (isWord(t, "EXISTS")) {
            expectOp("(");
            if (!isWord(peek(), "SELECT"))
                fail(QStringLiteral("EXISTS の後に SELECT が必要です"));
            const QString sub = statement(true, Ctx::Expr);
            expectOp(")");
            return { QStringLiteral("EXISTS (") + sub + u')' };
        }
        // Any word followed by "(" is a call. The test comes before the refusal of clause words,
        // so that Left(...) and Right(...) get through.
        if (isOp(peek(), "("))
            return call(t);
        // A keyword where an operand should stand means that the operand is missing, as in WHERE a
        // = ORDER BY b. Without this test the word would pass as a column name.
        if (isClauseWord(t.text) || isWord(t, "AND") || isWord(t, "OR") || isWord(t, "LIKE")
            || isWord(t, "IN") || isWord(t, "IS") || isWord(t, "BETWEEN") || isWord(t, "MOD"))
            fail(QStringLiteral("予期しない語句 %1").arg(t.text));
        --at_;
        return { name() };
    }

    Ex call(const Token& fn)
    {
        expectOp("(");
        QStringList args;
        if (!isOp(peek(), ")")) {
            for (;;) {
                if (isWord(peek(), "DISTINCT"))
                    fail(QStringLiteral("関数の中の DISTINCT には対応していません"));
                args << expr(0).sql;
                if (!isOp(peek(), ","))
                    break;
                next();
            }
        }
        expectOp(")");
        if (isWord(fn, "IIF")) {
            if (args.size() != 3)
                fail(QStringLiteral("IIf の引数は 3 つです"));
            // CASE evaluates just the branch it chooses, whereas a function gets both branches
            // evaluated. IIf(b = 0, 0, a / b) depends on this, since jet_div fails on a zero
            // divisor. A null condition goes to ELSE, the same choice fnIIf makes.
            return { QStringLiteral("CASE WHEN %1 THEN %2 ELSE %3 END").arg(args[0], args[1], args[2]) };
        }
        // A name that is no Jet function of this layer, such as Sum or Count, is passed on as
        // typed for SQLite to resolve. An empty argument list is allowed, as in Now().
        const QString mapped = jetFunctionSqlName(fn.text);
        return { (mapped.isEmpty() ? fn.text : mapped) + u'(' + args.join(QStringLiteral(", ")) + u')' };
    }
};

} // namespace

JetSqlStatement translateJetSql(const QString& jetSql)
{
    // The translator refers to jetSql during the call, and the result holds its own text, so
    // nothing depends on the argument afterwards.
    Translator t(jetSql);
    return t.statementText();
}

QString translateJetExpression(const QString& jetExpr)
{
    // For an expression on its own, without a statement around it: clause words and a trailing ";"
    // are errors here, and the number of placeholders is not reported.
    Translator t(jetExpr);
    return t.expressionText();
}

} // namespace tvn::dao
