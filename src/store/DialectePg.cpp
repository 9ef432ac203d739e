#include "store/DialectePg.h"

#include <QRegularExpression>
#include <QString>

namespace calvora {

namespace {

// The identifiers of the layout (tables and columns), quoted on the server.
const QRegularExpression& identifiants()
{
    static const QRegularExpression re(
        QStringLiteral("(?<![\"\\w])(Labo|Visite|Passage|Produit|Num|Nom|Tel|TelP|Email|Adresse|CommuneVM|Url|Budget|Mdp|"
                       "Laboratoire|Libre1|Libre2|Libre3|Medecin|Jour|Mois|An|Heure|Delegue|Date|"
                       "PublicationEtat|Reglage|APublier|Jeton|Publiee|Ressource|ETag|Empreinte|Sequence|"
                       "Modification|Journal|Moment|Poste|Compte|Texte|Objet|Ligne|Avant|Apres|Annule|Reglage|Valeur)(?![\"\\w])"));
    return re;
}

QString remplacer(QString texte, const char* motif, const char* par)
{
    return texte.replace(QRegularExpression(QString::fromLatin1(motif)), QString::fromLatin1(par));
}

// The programs' fr_contient(): the text holds the pattern, letter case folded, wildcards
// as plain characters. ICU folds a row about ten times slower than its bytes are
// searched, so it folds only the rows that may hold the pattern. Folded byte by byte
// (A), a row keeps its ASCII letters where ICU's fold puts them, and ICU makes ASCII of
// two other characters only: the Kelvin sign (a k) and the dotted capital I (an i and a
// combining dot, so an i that ends a run of ASCII). Hence:
// - a plain-ASCII row holds a plain-ASCII folded pattern (P) byte for byte, or does not
//   hold it;
// - another row holds the pattern's first and last runs of ASCII (L, Q) wherever ICU
//   finds the pattern, unless it has one of those two characters and the runs the
//   letter it makes.
// Only the rows left go through ICU's ILIKE (wildcards escaped). With the pattern's
// value known when a statement is planned, P, L and Q are worked out once.
QString fonctionContient()
{
    QString f = QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION calvora_contient(t text, m text) RETURNS boolean
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$ SELECT CASE
WHEN t IS NULL OR m IS NULL THEN false
WHEN octet_length({P}) = length({P}) AND octet_length(t) = length(t) THEN strpos({A}, {P}) > 0
WHEN (strpos({A}, {L}) = 0 OR ({Q} NOT IN ({L}, '') AND strpos({A}, {Q}) = 0))
  AND (({L} || ' ' || {Q}) NOT LIKE '%k%' OR strpos(t COLLATE "C", U&'\212A') = 0)
  AND (({L} NOT LIKE '%i' AND {Q} NOT LIKE '%i') OR strpos(t COLLATE "C", U&'\0130') = 0) THEN false
ELSE t COLLATE "und-x-icu" ILIKE ('%' || replace(replace(replace(m COLLATE "C", '\', '\\'), '%', '\%'), '_', '\_')
  || '%') COLLATE "und-x-icu" END $$)sql");
    f.replace(QLatin1String("{L}"), QLatin1String(R"sql(regexp_replace({P}, '[^\x01-\x7f].*$', ''))sql"));
    f.replace(QLatin1String("{Q}"), QLatin1String(R"sql(regexp_replace({P}, '^.*[^\x01-\x7f]', ''))sql"));
    f.replace(QLatin1String("{P}"), QLatin1String(R"sql(lower(m COLLATE "und-x-icu") COLLATE "C")sql"));
    f.replace(QLatin1String("{A}"), QLatin1String(R"sql(lower(t COLLATE "C"))sql"));
    return f;
}

// A trigger after every write to the table, made where it is missing, and only there:
// dropping one to make it again locks the whole table, and the other workstations'
// reads of it would queue behind that lock for as long as a read under way (a backup)
// holds the table. pour: ROW or STATEMENT.
QString declencheur(const char* nom, const char* table, const char* pour, const char* fonction)
{
    return QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = '%1' AND tgrelid = "
                          "'\"%2\"'::regclass) THEN CREATE TRIGGER %1 AFTER INSERT OR UPDATE OR DELETE ON \"%2\" "
                          "FOR EACH %3 EXECUTE FUNCTION %4(); END IF; END $$")
        .arg(QLatin1String(nom), QLatin1String(table), QLatin1String(pour), QLatin1String(fonction));
}

} // namespace

QByteArray traduirePourServeur(const QByteArray& sql)
{
    QString t = QString::fromUtf8(sql);
    // The keys are kept in step by SET and INSERT in the store file; the server has none.
    t = remplacer(t, ",\\s*\\w+Cle\\s*=\\s*fr_cle\\(\\?\\d*\\)", "");
    // A lookup by key is a comparison of the name under the column's collation.
    t = remplacer(t, "\\b(\\w+)Cle\\s*=\\s*fr_cle\\((\\?\\d*)\\)", "\\1 = \\2");
    t = remplacer(t, ",\\s*fr_cle\\(\\?\\d+\\)", "");
    t = remplacer(t, ",\\s*\\w+Cle\\b", "");
    t = remplacer(t, "CAST\\((\\w+) AS INTEGER\\)", "calvora_entier(\\1)");
    t = remplacer(t, "\\bfr_contient\\(", "calvora_contient(");
    t = remplacer(t, "COLLATE NOCASE", "COLLATE calvora_nocase");
    // SQLite puts NULL first in an ascending order, and so last in a descending one.
    t = remplacer(t, "\\bDate DESC\\b", "Date DESC NULLS LAST");
    t = remplacer(t, "\\bDate ASC\\b", "Date ASC NULLS FIRST");
    // Identifiers, outside the text literals.
    QString r;
    const QStringList morceaux = t.split(QLatin1Char('\''));
    for (qsizetype i = 0; i < morceaux.size(); ++i) {
        if (i)
            r += QLatin1Char('\'');
        r += i % 2 ? morceaux[i] : QString(morceaux[i]).replace(identifiants(), QStringLiteral("\"\\1\""));
    }
    // Placeholders: ?N keeps its number, a bare ? takes the next one.
    QString sortie;
    int suivant = 0;
    static const QRegularExpression marque(QStringLiteral("\\?(\\d*)"));
    qsizetype depuis = 0;
    for (auto it = marque.globalMatch(r); it.hasNext();) {
        const auto m = it.next();
        sortie += r.mid(depuis, m.capturedStart() - depuis);
        const int n = m.captured(1).isEmpty() ? ++suivant : m.captured(1).toInt();
        suivant = std::max(suivant, n);
        sortie += QLatin1Char('$') + QString::number(n);
        depuis = m.capturedEnd();
    }
    sortie += r.mid(depuis);
    if (sortie.trimmed().startsWith(QLatin1String("INSERT"), Qt::CaseInsensitive) &&
        !sortie.contains(QLatin1String("RETURNING")))
        sortie += QStringLiteral(" RETURNING \"Num\"");
    return sortie.toUtf8();
}

QString refusEncodage(const QString& base, const QString& encodage)
{
    if (encodage.compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0)
        return {};
    return QStringLiteral("La base %1 du serveur est encodée en %2 : Calvora a besoin d'une base en UTF8 pour "
                          "comparer les noms sans tenir compte des majuscules. Créez une base en UTF8 sur le serveur "
                          "(createdb -E UTF8 -T template0 %1) et copiez-y la pratique.")
        .arg(base, encodage);
}

QStringList objetsDuServeur()
{
    return {
        QStringLiteral("CREATE COLLATION IF NOT EXISTS calvora_nocase (provider = icu, locale = 'fr-u-ks-level2', "
                       "deterministic = false)"),
        // SQLite's CAST(t AS INTEGER): the leading integer of the text, 0 when there is none.
        // A text of digits alone (every day, month and year the programs write) is read
        // without the regular expression, four times faster over a year of visits; the
        // value is the same, so the indexes built on the function stay true.
        QStringLiteral("CREATE OR REPLACE FUNCTION calvora_entier(t text) RETURNS bigint LANGUAGE sql IMMUTABLE "
                       "PARALLEL SAFE AS $$ SELECT CASE WHEN t <> '' AND length(t) <= 18 AND "
                       "translate(t, '0123456789', '') = '' THEN t::bigint ELSE coalesce(substring(t COLLATE \"C\" "
                       "from '^[[:space:]]*([-+]?[0-9]{1,18})')::bigint, 0) END $$"),
        fonctionContient(),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Labo_Labo\" ON \"Labo\" (\"Labo\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Labo_Nom\" ON \"Labo\" (\"Nom\")"),
        // A doctor's month, and his year's review, read from the index alone (as the store
        // file's index does): his year's visits lie on as many table pages as visits.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Visite_Medecin_An_Mois_Tout\" ON \"Visite\" "
                       "(\"Medecin\", \"An\", \"Mois\", \"Jour\") INCLUDE (\"Labo\", \"Heure\", \"Num\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Visite_Labo_Medecin\" ON \"Visite\" (\"Labo\", \"Medecin\", "
                       "\"An\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Visite_Medecin_Date\" ON \"Visite\" (\"Medecin\", "
                       "calvora_entier(\"An\"), calvora_entier(\"Mois\"), calvora_entier(\"Jour\"), \"Num\")"),
        // The year purge, and the year's review of every doctor (see Store::lireBilan): the
        // laboratory's name as spelt, in the order of its bytes, which the review groups by
        // as the index gives them (a name compared under the column's collation costs ten
        // times more, and the review folds letter case itself).
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Visite_An_LaboC\" ON \"Visite\" (\"An\", \"Labo\" COLLATE \"C\", "
                       "\"Mois\", \"Jour\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Passage_Labo_Medecin\" ON \"Passage\" (\"Labo\", \"Medecin\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Passage_Medecin\" ON \"Passage\" (\"Medecin\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Produit_Medecin_Labo_Date\" ON \"Produit\" (\"Medecin\", "
                       "\"Labo\", \"Date\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Produit_Delegue_Medecin\" ON \"Produit\" (\"Delegue\", "
                       "\"Medecin\")"),
        // Newest first with the undated rows last, as SQLite orders them.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Produit_Medecin_Date\" ON \"Produit\" (\"Medecin\", "
                       "\"Date\" NULLS FIRST, \"Num\")"),
        // The product search reads the doctor's products from its index alone (see
        // Store::chercherProduits).
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Produit_Medecin_Recherche\" ON \"Produit\" (\"Medecin\", "
                       "\"Num\") INCLUDE (\"Produit\") WHERE octet_length(\"Produit\") <= %1")
            .arg(kProduitIndexe),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Produit_Medecin_Long\" ON \"Produit\" (\"Medecin\") "
                       "WHERE octet_length(\"Produit\") > %1")
            .arg(kProduitIndexe),
        // A change to the visits, the laboratories or the allowances is told to the other
        // workstations when it is committed (they LISTEN): their windows follow it as on a
        // store file.
        QStringLiteral("CREATE OR REPLACE FUNCTION calvora_signaler() RETURNS trigger LANGUAGE plpgsql AS $$ "
                       "BEGIN PERFORM pg_notify('%1', ''); RETURN NULL; END $$")
            .arg(QLatin1String(kCanalVisites)),
        declencheur("calvora_visites", "Visite", "STATEMENT", "calvora_signaler"),
        declencheur("calvora_passages", "Passage", "STATEMENT", "calvora_signaler"),
        declencheur("calvora_labos", "Labo", "STATEMENT", "calvora_signaler"),
        // The publication to the doctors' calendars (see schema.sql): the queue filled by
        // the server itself at every write to a visit, once publication is set.
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"PublicationEtat\" (\"Num\" bigint PRIMARY KEY, \"Reglage\" text)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"APublier\" (\"Num\" bigint PRIMARY KEY, \"Jeton\" text)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Publiee\" (\"Num\" bigint PRIMARY KEY, \"Ressource\" text, "
                       "\"ETag\" text, \"Empreinte\" text, \"Sequence\" integer)"),
        QStringLiteral("CREATE OR REPLACE FUNCTION calvora_a_publier() RETURNS trigger LANGUAGE plpgsql AS $$ "
                       "BEGIN IF EXISTS (SELECT 1 FROM \"PublicationEtat\") THEN "
                       "IF TG_OP <> 'INSERT' THEN INSERT INTO \"APublier\" (\"Num\", \"Jeton\") VALUES (OLD.\"Num\", "
                       "random()::text) ON CONFLICT (\"Num\") DO UPDATE SET \"Jeton\" = excluded.\"Jeton\"; END IF; "
                       "IF TG_OP <> 'DELETE' THEN INSERT INTO \"APublier\" (\"Num\", \"Jeton\") VALUES (NEW.\"Num\", "
                       "random()::text) ON CONFLICT (\"Num\") DO UPDATE SET \"Jeton\" = excluded.\"Jeton\"; END IF; "
                       "END IF; RETURN NULL; END $$"),
        declencheur("calvora_publier", "Visite", "ROW", "calvora_a_publier"),
        // The journal of the changes (see schema.sql): the server's triggers write it in the
        // change's own transaction, the change made by its first row. Only the programs'
        // sessions name their workstation (calvora.poste): a copy between a store file and
        // the server, on a connection of its own, writes no journal; '-1' keeps a
        // session's bulk writes (a purge) out of it.
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Modification\" (\"Num\" bigint GENERATED BY DEFAULT AS IDENTITY "
                       "PRIMARY KEY, \"Moment\" text, \"Poste\" text, \"Compte\" text, \"Texte\" text, "
                       "\"Medecin\" text COLLATE calvora_nocase, \"Labo\" text COLLATE calvora_nocase, \"An\" text, "
                       "\"Annule\" bigint)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Journal\" (\"Num\" bigint GENERATED BY DEFAULT AS IDENTITY "
                       "PRIMARY KEY, \"Modification\" bigint, \"Objet\" text, \"Ligne\" bigint, \"Avant\" text, "
                       "\"Apres\" text)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS \"Reglage\" (\"Nom\" text PRIMARY KEY, \"Valeur\" text)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Journal_Modification\" ON \"Journal\" (\"Modification\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Modification_An\" ON \"Modification\" (\"An\")"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"Modification_Annule\" ON \"Modification\" (\"Annule\")"),
        QStringLiteral(R"sql(CREATE OR REPLACE FUNCTION calvora_journaliser() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE c text := current_setting('calvora.changement', true); p text := current_setting('calvora.poste', true);
  a jsonb; n jsonb; r jsonb; m bigint;
BEGIN
  IF p IS NULL OR p = '' OR c = '-1' THEN RETURN NULL; END IF;
  IF TG_OP <> 'INSERT' THEN a := to_jsonb(OLD) - 'Num'; END IF;
  IF TG_OP <> 'DELETE' THEN n := to_jsonb(NEW) - 'Num'; END IF;
  IF a IS NOT DISTINCT FROM n THEN RETURN NULL; END IF;
  r := coalesce(n, a);
  IF c IS NULL OR c = '' THEN
    INSERT INTO "Modification" ("Moment", "Poste", "Compte", "Medecin", "Labo", "An")
      VALUES (to_char(localtimestamp, 'YYYY-MM-DD"T"HH24:MI:SS'), p, current_setting('calvora.compte', true),
        r->>'Medecin', r->>'Labo', CASE TG_TABLE_NAME WHEN 'Visite' THEN r->>'An'
          WHEN 'Produit' THEN left(r->>'Date', 4) END) RETURNING "Num" INTO m;
    PERFORM set_config('calvora.changement', m::text, true);
  ELSE
    m := c::bigint;
  END IF;
  INSERT INTO "Journal" ("Modification", "Objet", "Ligne", "Avant", "Apres")
    VALUES (m, TG_TABLE_NAME, CASE WHEN TG_OP = 'DELETE' THEN OLD."Num" ELSE NEW."Num" END, a::text, n::text);
  RETURN NULL;
END $$)sql"),
        declencheur("calvora_journal_visites", "Visite", "ROW", "calvora_journaliser"),
        declencheur("calvora_journal_labos", "Labo", "ROW", "calvora_journaliser"),
        declencheur("calvora_journal_passages", "Passage", "ROW", "calvora_journaliser"),
        declencheur("calvora_journal_produits", "Produit", "ROW", "calvora_journaliser"),
        // Last: the mark that this version's objects are all in place.
        QStringLiteral("COMMENT ON FUNCTION calvora_contient(text, text) IS '%1'").arg(QLatin1String(kVersionObjets)),
    };
}

QStringList indexDesVersionsPrecedentes()
{
    return {QStringLiteral("Visite_Medecin_An_Mois"), QStringLiteral("Visite_An"), QStringLiteral("Visite_An_Labo")};
}

int numeroObjets(const QString& marque)
{
    static const QString debut = QString::fromLatin1(kVersionObjets).section(QLatin1Char(' '), 0, -2) + QLatin1Char(' ');
    bool ok = false;
    const int n = marque.startsWith(debut) ? marque.mid(debut.size()).toInt(&ok) : 0;
    return ok ? n : 0;
}

} // namespace calvora
