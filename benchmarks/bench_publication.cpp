// How fast the doctors' calendars are filled and kept current, against a calendar server
// that answers each request after a delay (a server across the internet, or a busy one).
// Not a test: run it by hand (build with -DCALVORA_BENCHMARKS=ON) and read the figures.
//
//   bench_publication [visites publiées] [délai en ms] [visites du grand livre]
//
// Prints the visits sent per second for a first publication, how long a visit booked
// half-way through it takes to reach the server, and the CPU time that enabling the
// publication costs the window's thread on a large book (its start, and the longest
// single step of the walk that follows).
#include "agenda/ExportCalendrier.h"
#include "agenda/PublicationAgenda.h"
#include "common/FichierTexte.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QTimer>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

using namespace calvora;

namespace {

double cpuDuFilMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000.0 + double(t.tv_nsec) / 1e6;
}

// A calendar server, in a thread of its own, that answers every request after delaiMs:
// a listing is empty, an event written is created (with an ETag), one removed is gone.
// It counts what it received, and notes when the event whose address holds guet came.
class ServeurLent : public QObject {
public:
    explicit ServeurLent(int delaiMs) : delai_(delaiMs) {}
    void ecouter()
    {
        serveur_ = new QTcpServer(this);
        serveur_->listen(QHostAddress::LocalHost, 0);
        port_ = serveur_->serverPort();
        connect(serveur_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* c = serveur_->nextPendingConnection()) {
                auto* recu = new QByteArray;
                connect(c, &QObject::destroyed, [recu] { delete recu; });
                connect(c, &QTcpSocket::readyRead, c, [this, c, recu] { lire(c, *recu); });
                connect(c, &QTcpSocket::disconnected, c, &QObject::deleteLater);
            }
        });
    }
    std::atomic<quint16> port_{0};
    std::atomic<int> ecritures_{0};
    std::atomic<qint64> guetArrive_{-1};
    QByteArray guet_;
    QElapsedTimer horloge_;

private:
    void lire(QTcpSocket* c, QByteArray& recu)
    {
        recu += c->readAll();
        for (;;) {
            const qsizetype fin = recu.indexOf("\r\n\r\n");
            if (fin < 0)
                return;
            qint64 longueur = 0;
            for (const QByteArray& l : recu.left(fin).split('\n'))
                if (l.toLower().startsWith("content-length:"))
                    longueur = l.mid(15).trimmed().toLongLong();
            if (recu.size() < fin + 4 + longueur)
                return;
            const QByteArray requete = recu.left(fin);
            recu.remove(0, fin + 4 + longueur);
            const QByteArray verbe = requete.left(requete.indexOf(' '));
            const QByteArray chemin = requete.split(' ').value(1);
            QByteArray reponse;
            if (verbe == "PUT") {
                const int n = ++ecritures_;
                if (!guet_.isEmpty() && chemin.contains(guet_) && guetArrive_ < 0)
                    guetArrive_ = horloge_.elapsed();
                reponse = "HTTP/1.1 201 Created\r\nETag: \"" + QByteArray::number(n) + "\"\r\nContent-Length: 0\r\n\r\n";
            } else if (verbe == "DELETE") {
                reponse = "HTTP/1.1 204 No Content\r\n\r\n";
            } else if (verbe == "GET") {
                reponse = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            } else {
                const QByteArray corps = R"(<?xml version="1.0" encoding="utf-8"?><d:multistatus xmlns:d="DAV:"/>)";
                reponse = "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: " +
                          QByteArray::number(corps.size()) + "\r\n\r\n" + corps;
            }
            QTimer::singleShot(delai_, c, [c, reponse] { c->write(reponse); });
        }
    }
    int delai_;
    QTcpServer* serveur_ = nullptr;
};

std::vector<LigneVisite> livre(int nombre, int premiereAnnee, int annees)
{
    std::vector<LigneVisite> v;
    v.reserve(size_t(nombre));
    for (int i = 0; i < nombre; ++i) {
        const int jour = i % 28 + 1, mois = i / 28 % 12 + 1, an = premiereAnnee + i / (28 * 12) % annees;
        v.push_back({0, QStringLiteral("MEDECIN %1").arg(i % 10), QStringLiteral("LABO %1").arg(i % 2000),
                     QStringLiteral("%1").arg(jour, 2, 10, QLatin1Char('0')),
                     QStringLiteral("%1").arg(mois, 2, 10, QLatin1Char('0')), QString::number(an), QString()});
    }
    return v;
}

bool remplir(Store& s, int nombre, int premiereAnnee, int annees)
{
    for (int fait = 0; fait < nombre; fait += 200000) {
        auto v = livre(std::min(200000, nombre - fait), premiereAnnee, annees);
        if (!s.ajouterVisites(v)) {
            std::fprintf(stderr, "%s\n", qPrintable(s.derniereErreur()));
            return false;
        }
    }
    return true;
}

void attendre(const std::function<bool()>& fini, int maxMs)
{
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < maxMs) {
        QEventLoop boucle;
        QTimer::singleShot(5, &boucle, &QEventLoop::quit);
        boucle.exec();
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int publiees = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int delai = argc > 2 ? std::atoi(argv[2]) : 50;
    const int grand = argc > 3 ? std::atoi(argv[3]) : 2000000;

    QThread fil;
    ServeurLent serveur(delai);
    serveur.moveToThread(&fil);
    fil.start();
    QMetaObject::invokeMethod(&serveur, [&] { serveur.ecouter(); }, Qt::BlockingQueuedConnection);

    ReglageAgenda r;
    r.serveur = QStringLiteral("http://127.0.0.1:%1/cabinet/").arg(serveur.port_.load());
    r.unSeul = true;
    r.agendaCommun = QStringLiteral("tous");
    const int cetteAnnee = QDate::currentDate().year();

    // The first publication of a book of `publiees` visits, all in the window.
    {
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("Quarvel.mdb"));
        Store::creer(chemin);
        auto s = Store::ouvrir(chemin);
        if (!s || !remplir(*s, publiees, cetteAnnee, 2))
            return 1;
        PublicationAgenda p([&] { return s.get(); }, [&] { return d.path(); });
        QElapsedTimer t;
        t.start();
        serveur.horloge_.start();
        p.regler(r, QString());
        bool reserve = false;
        qint64 reserveA = 0;
        attendre(
            [&] {
                if (!reserve && serveur.ecritures_ >= publiees / 2) {
                    reserve = true;
                    const qint64 num = s->ajouterVisite({0, QStringLiteral("MEDECIN 1"), QStringLiteral("URGENT"),
                                                         QStringLiteral("15"), QStringLiteral("06"),
                                                         QString::number(cetteAnnee), QString()});
                    const RegistreExport registre =
                        lireRegistreExport(*lireLignesSiPresent(QDir(d.path()).filePath(kFichierExportAgenda)));
                    serveur.guet_ = QUrl::toPercentEncoding(uidVisite(registre, num));
                    reserveA = serveur.horloge_.elapsed();
                    p.relancer();
                }
                return p.etat() == PublicationAgenda::Etat::AJour && *s->compterAPublier() == 0;
            },
            30 * 60 * 1000);
        const double secondes = double(t.elapsed()) / 1000.0;
        std::printf("première publication de %d visites, serveur à %d ms : %.1f s, %.1f visites par seconde\n",
                    publiees, delai, secondes, double(serveur.ecritures_) / secondes);
        std::printf("visite réservée à mi-chemin : sur le serveur %lld ms après\n",
                    static_cast<long long>(serveur.guetArrive_ - reserveA));
    }

    // Enabling the publication on a large book: what it costs the window's thread.
    if (grand > 0) {
        QTemporaryDir d;
        const QString chemin = d.filePath(QStringLiteral("Quarvel.mdb"));
        Store::creer(chemin);
        auto s = Store::ouvrir(chemin);
        std::printf("génération de %d visites…\n", grand);
        std::fflush(stdout);
        if (!s || !remplir(*s, grand, cetteAnnee - 19, 21))
            return 1;
        serveur.ecritures_ = 0;
        PublicationAgenda p([&] { return s.get(); }, [&] { return d.path(); });
        const double avant = cpuDuFilMs();
        p.regler(r, QString());
        const double depart = cpuDuFilMs() - avant;
        // The steps that follow, from the event loop: the longest is what a click may
        // wait behind.
        double pire = 0, total = 0;
        QElapsedTimer t;
        t.start();
        // Each turn waits (without CPU) for what comes, then handles it: its CPU time is
        // one step's.
        QTimer reveil;
        reveil.start(50);
        while (t.elapsed() < 20000 && serveur.ecritures_ < 2000) {
            const double a = cpuDuFilMs();
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const double e = cpuDuFilMs() - a;
            pire = std::max(pire, e);
            total += e;
        }
        std::printf("publication activée sur %d visites : %.1f ms de CPU au démarrage (fil de la fenêtre), "
                    "pas le plus long ensuite %.1f ms, %.0f ms de CPU pour les %d premiers envois\n",
                    grand, depart, pire, total, serveur.ecritures_.load());
    }
    fil.quit();
    fil.wait();
    return 0;
}
