// The bare baseline of bench_claim_csv: the same claim CSV as the hub's run
// makes of the benchmark's fixture, with nothing but the SQLite C API,
// prepared statements bound and stepped per patient, snprintf and one
// synced file per office. It reads the rows the run reads (the statement
// view q_npb_base, m_insd, npb_dtl, npb_sum, npb_nah), sums the invoice's
// service and care-management lines, writes the office's invoice row and
// the report states under way (4) in one transaction, writes the file and
// confirms the states (5) in a second transaction. It knows only the
// columns and record kinds the fixture fills (home-visit form 1, no public
// expense); the driver checks its bytes against the run's.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

// The month as the tables hold it. The layout yyyy-mm-dd matters, because the summary line cuts
// the year from positions 0 to 3 and the month from 5 and 6, giving 201503.
const char* const kYm = "2015-03-01";
const char* const kProcYm = "201504";
const char* const kBillDate = "2015-04-01";

// Owns one prepared statement and finalizes it in the destructor, so it cannot be copied. The
// methods are const because they change only the statement behind the pointer, which lets Row read
// through a const reference.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql)
    {
        sqlite3_prepare_v2(db, sql, -1, &s_, nullptr);
        // Names are looked up once here, not for each row. When two columns share a name, emplace
        // keeps the first.
        for (int i = 0; i < sqlite3_column_count(s_); ++i)
            columns_.emplace(sqlite3_column_name(s_, i), i);
    }
    ~Stmt() { sqlite3_finalize(s_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    sqlite3_stmt* get() const { return s_; }
    // Must come before the next bind: SQLite refuses to bind to a statement that has been stepped
    // and not reset. Clearing sets the parameters back to null, so no value is carried over from
    // the previous patient.
    void reset() const
    {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so v may be a temporary.
    void bind(int i, const std::string& v) const
    {
        sqlite3_bind_text(s_, i, v.c_str(), -1, SQLITE_TRANSIENT);
    }
    // SQLITE_STATIC keeps only the pointer, so the text must outlive the binding. The callers pass
    // the constants above and the literals held in Key.
    void bind(int i, const char* v) const { sqlite3_bind_text(s_, i, v, -1, SQLITE_STATIC); }
    void bind(int i, int v) const { sqlite3_bind_int(s_, i, v); }
    void bind(int i, double v) const { sqlite3_bind_double(s_, i, v); }
    // True while there is a row to read. A writing statement is run by the same call and gives
    // false, since it returns no rows.
    bool row() const { return sqlite3_step(s_) == SQLITE_ROW; }
    int column(const char* name) const
    {
        const auto it = columns_.find(name);
        return it == columns_.end() ? -1 : it->second;
    }

private:
    sqlite3_stmt* s_ = nullptr;
    std::unordered_map<std::string, int> columns_; // by name, read once
};

// The record formats of the columns of the current row.
struct Row {
    // A view of the row the statement stands on now, not a copy. The next step or reset changes
    // what it reads, so values needed later are taken out as strings.
    const Stmt& s;
    bool null(const char* c) const { return sqlite3_column_type(s.get(), s.column(c)) == SQLITE_NULL; }
    double real(const char* c) const { return sqlite3_column_double(s.get(), s.column(c)); }
    std::string str(const char* c) const
    {
        const auto* t = sqlite3_column_text(s.get(), s.column(c));
        return t ? reinterpret_cast<const char*>(t) : "";
    }
    // A number zero-padded to w, rounded half away from zero; "" for null.
    std::string num(const char* c, int w) const
    {
        if (null(c))
            return {};
        char b[32];
        // The width is a minimum: 467 at width 4 gives 0467, while 12345 at width 4 keeps its five
        // digits.
        std::snprintf(b, sizeof b, "%0*lld", w, static_cast<long long>(std::llround(real(c))));
        return b;
    }
    // For numbers stored as text. An empty text stays an empty field and is not turned into zeros;
    // "7" at width 2 gives 07. Unlike num, it drops a fraction and does not round it.
    std::string numText(const char* c, int w) const
    {
        if (null(c) || str(c).empty())
            return {};
        char b[32];
        std::snprintf(b, sizeof b, "%0*lld", w, std::atoll(str(c).c_str()));
        return b;
    }
    // A null column gives a pair of quotes with nothing between, where num gives an empty field.
    std::string text(const char* c) const { return '"' + str(c) + '"'; }
    // "yyyy-mm-dd" as yyyymmdd, or its first six digits.
    std::string date(const char* c, std::size_t digits) const
    {
        // 2015-03-01 gives 201503 for six digits and 20150301 for eight. The limit also cuts off a
        // time that follows the date, and a null gives an empty string.
        std::string d;
        for (const char ch : str(c))
            if (ch != '-' && d.size() < digits)
                d += ch;
        return d;
    }
};

// Adds one record to out. The closing line feed is what the file step later counts and splits on,
// before it writes CR LF in its place.
void join(std::string& out, const std::vector<std::string>& f)
{
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (i)
            out += ',';
        out += f[i];
    }
    out += '\n';
}

std::string pad(long long n, int w)
{
    char b[32];
    std::snprintf(b, sizeof b, "%0*lld", w, n);
    return b;
}

// One report state to move. The same list drives both the step to 4 and the confirmation, and type
// points at a literal, so it stays valid between them.
struct Key {
    int pat;
    const char* type;
};

} // namespace

// Returns 0 once the confirmation is committed, and 1 when the database cannot be opened, a file
// cannot be written or that commit fails. The folder must hold data.tvn and a subfolder named
// bare, which is not created here. A file failure returns before the second transaction, so the
// states are not confirmed.
int bareChild(const char* folder)
{
    const std::string dir = folder;
    sqlite3* db = nullptr;
    // Without SQLITE_OPEN_CREATE a missing database is an error; no empty one is made in its
    // place.
    if (sqlite3_open_v2((dir + "/data.tvn").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    sqlite3_busy_timeout(db, 3000);
    std::vector<std::string> offices;
    {
        Stmt o(db, "SELECT pvd_no FROM m_pvd WHERE pvd_self_flg='2' ORDER BY pvd_no");
        while (o.row())
            offices.push_back(Row { o }.str("pvd_no"));
    }
    std::vector<int> queue;
    for (int p = 1; p <= 300; ++p)
        queue.push_back(p);

    // The statements are prepared once, outside the loops, and only reset and bound again for each
    // patient and office.
    Stmt base(db, "SELECT * FROM q_npb_base WHERE pat_id=? AND pvd_no=? AND ym=? AND form_id='1'");
    Stmt insd(db, "SELECT insr_no, insd_no, pat_birthday, pat_sex FROM m_insd WHERE pat_id=?");
    Stmt dtl(db, "SELECT * FROM npb_dtl WHERE pat_id=? AND pvd_no=? AND ym=? AND form_id='1' ORDER BY id");
    Stmt sum(db,
        "SELECT * FROM npb_sum WHERE pat_id=? AND pvd_no=? AND ym=? AND form_id='1' ORDER BY svc_type_cd");
    Stmt nah(db, "SELECT * FROM npb_nah WHERE pat_id=? AND pvd_no=? AND svc_ym=?");
    // The old state is saved only when the row leaves a settled one. A row at 1 becomes 4 with old
    // state 1; a row already at 2 or 4 keeps the old state it has. A patient listed for two
    // offices therefore does not get 4 saved as the old state.
    Stmt state(db,
        "INSERT INTO t_report_printed (pat_id, ym, report_type, reported_stat) VALUES (?, ?, ?, '4') "
        "ON CONFLICT (pat_id, ym, report_type) DO UPDATE SET old_reported_stat=CASE WHEN reported_stat "
        "IN ('2', '4') THEN old_reported_stat ELSE reported_stat END, reported_stat='4'");
    // Builds ", f00=?" to ", f91=?". In the update the parameters are then 1 for the date, 2 for
    // the office in the subquery, 3 to 94 for these columns, and 95 and 96 for the row's key.
    std::string setF;
    for (int i = 0; i < 92; ++i)
        setF += ", f" + pad(i, 2) + "=?";
    Stmt update(db,
        ("UPDATE r_nib_form011 SET create_date=?, pvd_nm=(SELECT pvd_nm FROM m_pvd WHERE pvd_no=?)" + setF
            + " WHERE pvd_no=? AND YM=?")
            .c_str());
    // Adds the row only when the office has none for the month, so the update after it has a row
    // to fill. The numbered parameters let each value be used twice.
    Stmt insert(db,
        "INSERT INTO r_nib_form011 (YM, pvd_no) SELECT ?1, ?2 WHERE NOT EXISTS (SELECT 1 FROM "
        "r_nib_form011 WHERE pvd_no=?2 AND YM=?1)");
    Stmt keyId(db, "UPDATE r_nib_form011 SET key_id=ID WHERE ID=?");
    // Turns 4 into 5 and 2 into 3. The condition leaves rows in other states alone, so a second
    // pass over the same patient changes nothing.
    Stmt confirm(db,
        "UPDATE t_report_printed SET reported_stat=CASE reported_stat WHEN '4' THEN '5' ELSE '3' END "
        "WHERE pat_id=? AND ym=? AND report_type=? AND reported_stat IN ('2', '4')");

    std::vector<Key> moved;
    std::vector<std::pair<std::string, std::string>> files; // office, its lines
    // IMMEDIATE takes the write lock at the start, so the rows read below cannot be changed by
    // another connection before the invoice and states are written.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (const std::string& office : offices) {
        std::string claims, care;
        // The office's totals, with the index equal to the number in the invoice column's name.
        // Slots 0 to 5 belong to the service claims and 12 to 15 to care management; those not
        // summed below stay 0.
        double f[92] = {};
        for (const int pat : queue) {
            base.reset();
            base.bind(1, pat);
            base.bind(2, office);
            base.bind(3, kYm);
            // The base row decides whether the patient has a claim at this office. Without it, the
            // detail and summary rows are not read.
            if (base.row()) {
                const Row B { base };
                insd.reset();
                insd.bind(1, pat);
                insd.row();
                const Row I { insd };
                const std::string insr = I.numText("insr_no", 8);
                const std::string no = I.text("insd_no");
                const std::string z8 = "00000000", z9 = "000000000";
                std::vector<std::string> g { "\"7131\"", "01", B.date("ym", 6), B.text("pvd_no"), insr, no };
                // The character at index 5 tells the two kinds apart: pub1_f_no has an f there and
                // is 8 wide, pub1_j_no has a j and is 7 wide.
                for (const char* c :
                    { "pub1_f_no", "pub1_j_no", "pub2_f_no", "pub2_j_no", "pub3_f_no", "pub3_j_no" })
                    g.push_back(B.numText(c, c[5] == 'f' ? 8 : 7));
                g.insert(g.end(),
                    { I.date("pat_birthday", 8), I.numText("pat_sex", 1), B.numText("nurs_stat", 2), "0",
                        B.date("valid_from", 8), B.date("valid_thru", 8), B.numText("planner", 1),
                        B.text("planner_no"), B.date("start_date", 8), B.date("end_date", 8),
                        B.numText("end_reason", 1), B.date("enter_date", 8), B.date("exit_date", 8), "00",
                        "00", "0", B.num("ins_rate", 3), B.num("pub1_rate", 3), B.num("pub2_rate", 3),
                        B.num("pub3_rate", 3), B.num("ins_pts", 8), B.num("ins_claim", 9),
                        B.num("pat_share", 8), z9, z9, z8 });
                for (const char* p : { "pub1_", "pub2_", "pub3_" })
                    g.insert(g.end(),
                        { B.num((std::string(p) + "pts").c_str(), 8),
                            B.num((std::string(p) + "claim").c_str(), 8),
                            B.num((std::string(p) + "share").c_str(), 8), z8, z8, z8 });
                join(claims, g);

                dtl.reset();
                dtl.bind(1, pat);
                dtl.bind(2, office);
                dtl.bind(3, kYm);
                while (dtl.row()) {
                    const Row D { dtl };
                    const std::string code = D.str("svc_cd");
                    // These four codes are written with 0 in the points field, whatever pts holds.
                    // The code field carries the last four digits only, so 134111 is written as
                    // 4111 after its type.
                    const bool sameBuilding
                        = code == "134111" || code == "134112" || code == "634111" || code == "634112";
                    join(claims,
                        { "\"7131\"", "02", D.date("ym", 6), D.text("pvd_no"), insr, no,
                            D.text("svc_type_cd"), '"' + code.substr(2, 4) + '"',
                            sameBuilding ? "0" : D.num("pts", 4), D.num("times", 2), D.num("pub1_times", 2),
                            D.num("pub2_times", 2), D.num("pub3_times", 2), D.num("svc_pts", 6),
                            D.num("pub1_pts", 6), D.num("pub2_pts", 6), D.num("pub3_pts", 6),
                            D.text("comment") });
                }

                sum.reset();
                sum.bind(1, pat);
                sum.bind(2, office);
                sum.bind(3, kYm);
                // Counts the claim once per patient, before the loop, however many service types
                // follow.
                f[0] += 1;
                while (sum.row()) {
                    const Row S { sum };
                    // The price in hundredths, as a whole number: 10.72 becomes 1072. Rounding
                    // guards against a product that falls just under it.
                    const long long price = std::llround(S.real("ins_unit_price") * 100);
                    std::vector<std::string> g { "\"7131\"", "10", S.date("ym", 6), S.text("pvd_no"), insr,
                        no, S.text("svc_type_cd"), S.num("svc_days", 2), S.num("plan_pts", 6),
                        S.num("wi_lm_pts", 6), S.num("wo_lm_pts", 6), "00", "00", S.num("ins_pts", 8),
                        pad(price, 4), S.num("ins_claim", 9), S.num("pat_share", 8) };
                    for (const char* p : { "pub1_", "pub2_", "pub3_" })
                        g.insert(g.end(),
                            { S.num((std::string(p) + "pts").c_str(), 6),
                                S.num((std::string(p) + "claim").c_str(), 9),
                                S.num((std::string(p) + "share").c_str(), 6) });
                    for (int k = 0; k < 4; ++k)
                        g.insert(g.end(), { z8, z9, z8 });
                    join(claims, g);
                    const auto pts = std::llround(S.real("ins_pts"));
                    // A row without points still has its record above but adds nothing to the
                    // totals.
                    if (pts > 0) {
                        const auto d = std::llround(S.real("ins_d_pts"));
                        f[1] += double(pts + d);
                        // Integer division drops the fraction for each row: 14941 points at 1072
                        // give 16016752 / 100 = 160167. The d points count at a flat 10 each, so
                        // 100 of them add 1000.
                        f[2] += double(pts * price / 100 + d * 10);
                        f[3] += S.real("ins_claim") + S.real("ins_d_claim");
                        f[5] += S.real("pat_share") + S.real("ins_d_share");
                    }
                }
                moved.push_back({ pat, "RESULT" });
            }

            // Stands outside the base row's branch, so a patient can have a claim, a
            // care-management line, or both. The m_insd row is therefore fetched again here.
            nah.reset();
            nah.bind(1, pat);
            nah.bind(2, office);
            nah.bind(3, kYm);
            if (nah.row()) {
                const Row N { nah };
                insd.reset();
                insd.bind(1, pat);
                insd.row();
                join(care,
                    { "\"8121\"", N.text("pvd_no"), N.numText("pvd_type", 1), N.date("svc_ym", 6),
                        N.numText("insr_no", 6), pad(std::llround(N.real("unit_price") * 100), 4),
                        N.text("insd_no"), N.numText("pub_f_no", 8), N.numText("pub_j_no", 7),
                        N.date("pat_birthday", 8), N.numText("pat_sex", 1), N.numText("nurs_stat", 2),
                        N.date("valid_from", 8), N.date("valid_thru", 8), N.date("apply_date", 8),
                        N.numText("svc_cd", 6), N.num("svc_pts", 6), N.num("ins_claim", 6) });
                f[12] += 1;
                f[13] += N.real("svc_pts");
                // The total counts 10 per point; unit_price appears only in the patient's line.
                f[14] += N.real("svc_pts") * 10;
                f[15] += N.real("ins_claim");
                moved.push_back({ pat, "SvcUse" });
            }
        }
        // An office with no lines gets neither an invoice row nor a file.
        if (claims.empty() && care.empty())
            continue;
        // The invoice's row of the office and month.
        insert.reset();
        insert.bind(1, kYm);
        insert.bind(2, office);
        insert.row();
        // The count is 1 only when the insert added a row; with an existing row it is 0, and the
        // last row id would belong to some other insert.
        if (sqlite3_changes(db) == 1) {
            keyId.reset();
            keyId.bind(1, int(sqlite3_last_insert_rowid(db)));
            keyId.row();
        }
        update.reset();
        update.bind(1, kBillDate);
        update.bind(2, office);
        for (int i = 0; i < 92; ++i)
            update.bind(3 + i, f[i]);
        update.bind(95, office);
        update.bind(96, kYm);
        update.row();
        std::string lines;
        // Writes one summary line from the slots starting at c, or none when the count in f[c] is
        // zero. With share false the last two amounts are written as zeros.
        const auto summary = [&](const char* kind, int c, bool share) {
            if (f[c] <= 0)
                return;
            join(lines,
                { "\"7111\"", std::string(kYm, 4) + std::string(kYm + 5, 2), '"' + office + '"', "1", "00",
                    kind, pad(std::llround(f[c]), 6), pad(std::llround(f[c + 1]), 11),
                    pad(std::llround(f[c + 2]), 12), pad(std::llround(f[c + 3]), 12),
                    pad(share ? std::llround(f[c + 4]) : 0, 12), pad(share ? std::llround(f[c + 5]) : 0, 12),
                    "000000", "00000000", pad(0, 12), pad(0, 12), pad(0, 12), pad(0, 12) });
        };
        summary("01", 0, true);
        summary("02", 12, false);
        // The summary lines go first. An office that gets here has at least one claim or care line
        // counted, so the text begins with a 7111 record, which the control record relies on.
        files.emplace_back(office, lines + claims + care);
    }
    for (const Key& k : moved) {
        state.reset();
        state.bind(1, k.pat);
        state.bind(2, kYm);
        state.bind(3, k.type);
        state.row();
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    // Each office's file: the control record, the numbered lines, the end
    // record, CR LF, written beside, synced once and renamed.
    for (const auto& [office, text] : files) {
        std::string out;
        long long count = 0;
        for (const char c : text)
            count += c == '\n';
        char head[160];
        // The count covers the data lines only, not the control and end records. Skipping the
        // opening quote and taking three characters of the first line gives 711.
        std::snprintf(head, sizeof head,
            "1,000000001,000,%09lld,\"%.3s\",00,\"000000\",%s,00,\"4\",%s,000000\r\n", count,
            text.c_str() + 1, office.c_str(), kProcYm);
        out += head;
        // The control record is number 1, so the data lines start at 2. With three lines they are
        // 2, 3 and 4, and the end record is 5.
        long long r = 1;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find('\n', at);
            char no[24];
            std::snprintf(no, sizeof no, "2,%09lld,", ++r);
            out += no;
            out.append(text, at, end - at);
            out += "\r\n";
            at = end + 1;
        }
        char last[24];
        std::snprintf(last, sizeof last, "3,%09lld\r\n", ++r);
        out += last;
        const std::string path = dir + "/bare/" + office + ".csv";
        const std::string tmp = path + ".tmp";
        const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // A short write counts as a failure. The sync comes before the rename, so the final name
        // is not given to data that has yet to reach the disk.
        if (fd < 0 || ::write(fd, out.data(), out.size()) != ssize_t(out.size()) || ::fsync(fd) != 0)
            return 1;
        ::close(fd);
        if (std::rename(tmp.c_str(), path.c_str()) != 0)
            return 1;
    }

    // The confirmation.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Reached only when each office's file is in place under its final name.
    for (const Key& k : moved) {
        confirm.reset();
        confirm.bind(1, k.pat);
        confirm.bind(2, kYm);
        confirm.bind(3, k.type);
        confirm.row();
    }
    const int rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    // The statements above are still alive here. The v2 close allows that and frees the connection
    // when the last of them is finalized on return.
    sqlite3_close_v2(db);
    return rc == SQLITE_OK ? 0 : 1;
}
