-- Tables of Quarvel.mdb. Column positions are fixed: the upgrade and the import tool
-- copy rows column by column by position. Every text column compares with NOCASE, a
-- collation every SQLite tool knows (so any of them can read and dump the file); the
-- programs register their own NOCASE on their connections, which folds accented
-- letters too ("É" equals "é", "é" differs from "e"), as the practice's old store did.
--
-- Other tools fold ASCII letters only, so "Étienne" and "éric" sort one way for them
-- and the other way for the programs: an index ordered by the programs' NOCASE would
-- look damaged to every other tool's integrity check. So no index holds a NOCASE
-- column. The names that are looked up have a key column at the end of their table
-- (NomCle for Nom, and so on), the name folded by the programs' fr_cle(), compared
-- bytewise; the triggers below keep it in step with the name, whoever writes the row.
-- Day, month, year and time hold digits: they compare bytewise.
CREATE TABLE Labo (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Labo TEXT COLLATE NOCASE,
  Nom TEXT COLLATE NOCASE,
  Tel TEXT COLLATE NOCASE,
  TelP TEXT COLLATE NOCASE,
  Email TEXT COLLATE NOCASE,
  Adresse TEXT COLLATE NOCASE,
  CommuneVM TEXT COLLATE NOCASE,
  Url TEXT COLLATE NOCASE,
  Budget TEXT COLLATE NOCASE,
  Mdp TEXT COLLATE NOCASE,
  Laboratoire TEXT COLLATE NOCASE,
  Libre1 TEXT COLLATE NOCASE,
  Libre2 TEXT COLLATE NOCASE,
  Libre3 TEXT COLLATE NOCASE,
  LaboCle TEXT,
  NomCle TEXT
);
CREATE TABLE Visite (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Medecin TEXT COLLATE NOCASE,
  Labo TEXT COLLATE NOCASE,
  Jour TEXT,
  Mois TEXT,
  An TEXT,
  Heure TEXT,
  MedecinCle TEXT,
  LaboCle TEXT
);
CREATE TABLE Passage (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Labo TEXT COLLATE NOCASE,
  Medecin TEXT COLLATE NOCASE,
  Passage TEXT COLLATE NOCASE,
  Libre1 TEXT COLLATE NOCASE,
  Libre2 TEXT COLLATE NOCASE,
  LaboCle TEXT,
  MedecinCle TEXT
);
-- Date holds a day as yyyy-mm-dd.
CREATE TABLE Produit (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Medecin TEXT COLLATE NOCASE,
  Labo TEXT COLLATE NOCASE,
  Delegue TEXT COLLATE NOCASE,
  Date DATE,
  Produit TEXT COLLATE NOCASE,
  MedecinCle TEXT,
  LaboCle TEXT,
  DelegueCle TEXT
);
-- Indexes for the lookups of the card, the agenda and the lists.
CREATE INDEX Labo_Labo ON Labo(LaboCle);
CREATE INDEX Labo_Nom ON Labo(NomCle);
-- Holding every column of a visit, the two Visite indexes answer their lists alone; the
-- laboratory's must, or the planner prefers the doctor's index, which does.
CREATE INDEX Visite_Medecin_An_Mois ON Visite(MedecinCle, An, Mois, Jour, Labo COLLATE BINARY, Heure,
  Medecin COLLATE BINARY);
CREATE INDEX Visite_Labo_Medecin ON Visite(LaboCle, MedecinCle, An, Mois, Jour, Heure, Labo COLLATE BINARY,
  Medecin COLLATE BINARY);
-- The doctor's history, newest first, read a screenful at a time: dates in the order of
-- their numbers, whatever shape the text has ("5" and "05").
CREATE INDEX Visite_Medecin_Date ON Visite(MedecinCle, CAST(An AS INTEGER), CAST(Mois AS INTEGER),
  CAST(Jour AS INTEGER));
-- The year purge, and the days of the current month in the year's review of every
-- doctor (see VisiteMois): the month's visits one after the other, by laboratory, their
-- days with them.
CREATE INDEX Visite_An ON Visite(An, Mois, LaboCle, Jour);
-- The year's visits counted by laboratory and month, kept by the triggers below in the
-- write's own transaction, whoever writes the visit: the year's review of every doctor
-- reads a few thousand counts instead of the year's hundred thousand visits. A NULL
-- year, key or month is counted under an empty BLOB (a key column cannot be NULL, and
-- no text equals a BLOB). A count that falls to 0 is taken away (one may stay at 0 while
-- a visit's keys are mended: the review skips it).
CREATE TABLE VisiteMois (
  An TEXT NOT NULL,
  LaboCle TEXT NOT NULL,
  Mois TEXT NOT NULL,
  Nombre INTEGER NOT NULL,
  PRIMARY KEY (An, LaboCle, Mois)
) WITHOUT ROWID;
-- The year's counts by month, in the month's order: the review adds them up without a
-- sort.
CREATE INDEX VisiteMois_Mois ON VisiteMois(An, Mois, Nombre);
CREATE INDEX Passage_Labo_Medecin ON Passage(LaboCle, MedecinCle);
CREATE INDEX Passage_Medecin ON Passage(MedecinCle);
CREATE INDEX Produit_Medecin_Labo_Date ON Produit(MedecinCle, LaboCle, Date);
CREATE INDEX Produit_Delegue_Medecin ON Produit(DelegueCle, MedecinCle);
-- The doctor's products history, newest first, a screenful at a time; holding the
-- products, it answers the search in them without reading the rows.
CREATE INDEX Produit_Medecin_Date ON Produit(MedecinCle, Date, Produit);
-- The keys. A row whose keys already match its names (the programs write them so) costs
-- the check alone; any other write, by any tool, gets them set. A tool that does not
-- know fr_cle() cannot write these tables, which keeps the keys true.
CREATE TRIGGER Labo_Cle_Ajout AFTER INSERT ON Labo
  WHEN NEW.LaboCle IS NOT fr_cle(NEW.Labo) OR NEW.NomCle IS NOT fr_cle(NEW.Nom)
  BEGIN UPDATE Labo SET LaboCle = fr_cle(Labo), NomCle = fr_cle(Nom) WHERE Num = NEW.Num; END;
CREATE TRIGGER Labo_Cle_Maj AFTER UPDATE ON Labo
  WHEN NEW.LaboCle IS NOT fr_cle(NEW.Labo) OR NEW.NomCle IS NOT fr_cle(NEW.Nom)
  BEGIN UPDATE Labo SET LaboCle = fr_cle(Labo), NomCle = fr_cle(Nom) WHERE Num = NEW.Num; END;
CREATE TRIGGER Visite_Cle_Ajout AFTER INSERT ON Visite
  WHEN NEW.MedecinCle IS NOT fr_cle(NEW.Medecin) OR NEW.LaboCle IS NOT fr_cle(NEW.Labo)
  BEGIN UPDATE Visite SET MedecinCle = fr_cle(Medecin), LaboCle = fr_cle(Labo) WHERE Num = NEW.Num; END;
CREATE TRIGGER Visite_Cle_Maj AFTER UPDATE ON Visite
  WHEN NEW.MedecinCle IS NOT fr_cle(NEW.Medecin) OR NEW.LaboCle IS NOT fr_cle(NEW.Labo)
  BEGIN UPDATE Visite SET MedecinCle = fr_cle(Medecin), LaboCle = fr_cle(Labo) WHERE Num = NEW.Num; END;
CREATE TRIGGER Passage_Cle_Ajout AFTER INSERT ON Passage
  WHEN NEW.LaboCle IS NOT fr_cle(NEW.Labo) OR NEW.MedecinCle IS NOT fr_cle(NEW.Medecin)
  BEGIN UPDATE Passage SET LaboCle = fr_cle(Labo), MedecinCle = fr_cle(Medecin) WHERE Num = NEW.Num; END;
CREATE TRIGGER Passage_Cle_Maj AFTER UPDATE ON Passage
  WHEN NEW.LaboCle IS NOT fr_cle(NEW.Labo) OR NEW.MedecinCle IS NOT fr_cle(NEW.Medecin)
  BEGIN UPDATE Passage SET LaboCle = fr_cle(Labo), MedecinCle = fr_cle(Medecin) WHERE Num = NEW.Num; END;
CREATE TRIGGER Produit_Cle_Ajout AFTER INSERT ON Produit
  WHEN NEW.MedecinCle IS NOT fr_cle(NEW.Medecin) OR NEW.LaboCle IS NOT fr_cle(NEW.Labo)
    OR NEW.DelegueCle IS NOT fr_cle(NEW.Delegue)
  BEGIN UPDATE Produit SET MedecinCle = fr_cle(Medecin), LaboCle = fr_cle(Labo), DelegueCle = fr_cle(Delegue)
    WHERE Num = NEW.Num; END;
CREATE TRIGGER Produit_Cle_Maj AFTER UPDATE ON Produit
  WHEN NEW.MedecinCle IS NOT fr_cle(NEW.Medecin) OR NEW.LaboCle IS NOT fr_cle(NEW.Labo)
    OR NEW.DelegueCle IS NOT fr_cle(NEW.Delegue)
  BEGIN UPDATE Produit SET MedecinCle = fr_cle(Medecin), LaboCle = fr_cle(Labo), DelegueCle = fr_cle(Delegue)
    WHERE Num = NEW.Num; END;
-- The counts follow the visit whatever order the triggers fire in: a visit whose keys
-- the key triggers above mend is counted under its first keys, then moved.
CREATE TRIGGER Visite_Mois_Ajout AFTER INSERT ON Visite
  BEGIN INSERT INTO VisiteMois (An, LaboCle, Mois, Nombre)
    VALUES (ifnull(NEW.An, X''), ifnull(NEW.LaboCle, X''), ifnull(NEW.Mois, X''), 1)
    ON CONFLICT DO UPDATE SET Nombre = Nombre + 1; END;
CREATE TRIGGER Visite_Mois_Maj AFTER UPDATE ON Visite
  WHEN OLD.An IS NOT NEW.An OR OLD.LaboCle IS NOT NEW.LaboCle OR OLD.Mois IS NOT NEW.Mois
  BEGIN INSERT INTO VisiteMois (An, LaboCle, Mois, Nombre)
    VALUES (ifnull(NEW.An, X''), ifnull(NEW.LaboCle, X''), ifnull(NEW.Mois, X''), 1)
    ON CONFLICT DO UPDATE SET Nombre = Nombre + 1;
  INSERT INTO VisiteMois (An, LaboCle, Mois, Nombre)
    VALUES (ifnull(OLD.An, X''), ifnull(OLD.LaboCle, X''), ifnull(OLD.Mois, X''), -1)
    ON CONFLICT DO UPDATE SET Nombre = Nombre - 1;
  DELETE FROM VisiteMois WHERE An = ifnull(OLD.An, X'') AND LaboCle = ifnull(OLD.LaboCle, X'')
    AND Mois = ifnull(OLD.Mois, X'') AND Nombre = 0; END;
-- A visit whose count is gone already is not counted down: a purge takes its year's
-- counts away at once, before its visits.
CREATE TRIGGER Visite_Mois_Suppression AFTER DELETE ON Visite
  WHEN EXISTS (SELECT 1 FROM VisiteMois WHERE An = ifnull(OLD.An, X'') AND LaboCle = ifnull(OLD.LaboCle, X'')
    AND Mois = ifnull(OLD.Mois, X''))
  BEGIN UPDATE VisiteMois SET Nombre = Nombre - 1 WHERE An = ifnull(OLD.An, X'')
    AND LaboCle = ifnull(OLD.LaboCle, X'') AND Mois = ifnull(OLD.Mois, X'');
  DELETE FROM VisiteMois WHERE An = ifnull(OLD.An, X'') AND LaboCle = ifnull(OLD.LaboCle, X'')
    AND Mois = ifnull(OLD.Mois, X'') AND Nombre = 0; END;
-- The doctors' calendars on a calendar server (CalDAV), kept current by the workstations.
-- Once publication is set (the row of PublicationEtat, naming the settings the whole book
-- was queued for), every write to a visit, whatever writes it (a booking, a move, a
-- removal, a laboratory or doctor renamed, a purge, another tool), queues the visit's
-- number in the same transaction: nothing written is missed, whichever workstation
-- publishes it and however long the server is away.
CREATE TABLE PublicationEtat (
  Num INTEGER PRIMARY KEY,
  Reglage TEXT
);
-- Jeton is drawn again at each write, so a workstation that has sent a visit takes it
-- off the queue only when it was not written again in the meantime.
CREATE TABLE APublier (
  Num INTEGER PRIMARY KEY,
  Jeton TEXT
);
-- What the server holds of each visit: the event's address, its ETag, the digest of what
-- it says, and its SEQUENCE.
CREATE TABLE Publiee (
  Num INTEGER PRIMARY KEY,
  Ressource TEXT,
  ETag TEXT,
  Empreinte TEXT,
  Sequence INTEGER
);
CREATE TRIGGER Visite_Publier_Ajout AFTER INSERT ON Visite
  WHEN EXISTS (SELECT 1 FROM PublicationEtat)
  BEGIN INSERT INTO APublier (Num, Jeton) VALUES (NEW.Num, random())
    ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton; END;
CREATE TRIGGER Visite_Publier_Maj AFTER UPDATE ON Visite
  WHEN EXISTS (SELECT 1 FROM PublicationEtat)
  BEGIN INSERT INTO APublier (Num, Jeton) VALUES (NEW.Num, random())
    ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton; END;
CREATE TRIGGER Visite_Publier_Suppression AFTER DELETE ON Visite
  WHEN EXISTS (SELECT 1 FROM PublicationEtat)
  BEGIN INSERT INTO APublier (Num, Jeton) VALUES (OLD.Num, random())
    ON CONFLICT (Num) DO UPDATE SET Jeton = excluded.Jeton; END;
-- The journal of the changes to the book: one Modification per change a user made (a
-- booking, a move, a laboratory deleted with its visits…), when, from which workstation
-- and account, with the sentence the journal window shows; and in Journal each row the
-- change wrote, as it was before and after it (the row's columns by name, JSON), so
-- that the change can be put back. The triggers below write Journal in the change's own
-- transaction, whatever routine wrote the row; fr_changement() names the change the
-- connection has open (NULL: none, the write is not one of the book's changes: an
-- upgrade, a copy, a bulk import).
CREATE TABLE Modification (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Moment TEXT,
  Poste TEXT,
  Compte TEXT,
  Texte TEXT,
  Medecin TEXT,
  Labo TEXT,
  An TEXT,
  Annule INTEGER
);
CREATE TABLE Journal (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Modification INTEGER,
  Objet TEXT,
  Ligne INTEGER,
  Avant TEXT,
  Apres TEXT
);
-- The practice's own settings of the store, by name (how many years the journal keeps).
CREATE TABLE Reglage (
  Nom TEXT PRIMARY KEY,
  Valeur TEXT
);
CREATE INDEX Journal_Modification ON Journal(Modification);
CREATE INDEX Modification_An ON Modification(An);
CREATE INDEX Modification_Annule ON Modification(Annule);
CREATE TRIGGER Visite_Journal_Ajout AFTER INSERT ON Visite
  WHEN fr_changement() IS NOT NULL
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(NEW.Medecin, NEW.Labo, NEW.An), 'Visite', NEW.Num, NULL,
    json_object('Medecin', NEW.Medecin, 'Labo', NEW.Labo, 'Jour', NEW.Jour, 'Mois', NEW.Mois, 'An', NEW.An,
      'Heure', NEW.Heure)); END;
CREATE TRIGGER Visite_Journal_Maj AFTER UPDATE ON Visite
  WHEN fr_changement() IS NOT NULL AND json_array(OLD.Medecin, OLD.Labo, OLD.Jour, OLD.Mois, OLD.An, OLD.Heure)
    IS NOT json_array(NEW.Medecin, NEW.Labo, NEW.Jour, NEW.Mois, NEW.An, NEW.Heure)
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(NEW.Medecin, NEW.Labo, NEW.An), 'Visite', NEW.Num,
    json_object('Medecin', OLD.Medecin, 'Labo', OLD.Labo, 'Jour', OLD.Jour, 'Mois', OLD.Mois, 'An', OLD.An,
      'Heure', OLD.Heure),
    json_object('Medecin', NEW.Medecin, 'Labo', NEW.Labo, 'Jour', NEW.Jour, 'Mois', NEW.Mois, 'An', NEW.An,
      'Heure', NEW.Heure)); END;
CREATE TRIGGER Visite_Journal_Suppression AFTER DELETE ON Visite
  WHEN fr_changement() IS NOT NULL
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(OLD.Medecin, OLD.Labo, OLD.An), 'Visite', OLD.Num,
    json_object('Medecin', OLD.Medecin, 'Labo', OLD.Labo, 'Jour', OLD.Jour, 'Mois', OLD.Mois, 'An', OLD.An,
      'Heure', OLD.Heure), NULL); END;
CREATE TRIGGER Labo_Journal_Ajout AFTER INSERT ON Labo
  WHEN fr_changement() IS NOT NULL
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(NULL, NEW.Labo, NULL), 'Labo', NEW.Num, NULL,
    json_object('Labo', NEW.Labo, 'Nom', NEW.Nom, 'Tel', NEW.Tel, 'TelP', NEW.TelP, 'Email', NEW.Email,
      'Adresse', NEW.Adresse, 'CommuneVM', NEW.CommuneVM, 'Url', NEW.Url, 'Budget', NEW.Budget, 'Mdp', NEW.Mdp,
      'Laboratoire', NEW.Laboratoire, 'Libre1', NEW.Libre1, 'Libre2', NEW.Libre2, 'Libre3', NEW.Libre3)); END;
CREATE TRIGGER Labo_Journal_Maj AFTER UPDATE ON Labo
  WHEN fr_changement() IS NOT NULL AND json_array(OLD.Labo, OLD.Nom, OLD.Tel, OLD.TelP, OLD.Email, OLD.Adresse,
    OLD.CommuneVM, OLD.Url, OLD.Budget, OLD.Mdp, OLD.Laboratoire, OLD.Libre1, OLD.Libre2, OLD.Libre3)
    IS NOT json_array(NEW.Labo, NEW.Nom, NEW.Tel, NEW.TelP, NEW.Email, NEW.Adresse, NEW.CommuneVM, NEW.Url,
    NEW.Budget, NEW.Mdp, NEW.Laboratoire, NEW.Libre1, NEW.Libre2, NEW.Libre3)
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(NULL, NEW.Labo, NULL), 'Labo', NEW.Num,
    json_object('Labo', OLD.Labo, 'Nom', OLD.Nom, 'Tel', OLD.Tel, 'TelP', OLD.TelP, 'Email', OLD.Email,
      'Adresse', OLD.Adresse, 'CommuneVM', OLD.CommuneVM, 'Url', OLD.Url, 'Budget', OLD.Budget, 'Mdp', OLD.Mdp,
      'Laboratoire', OLD.Laboratoire, 'Libre1', OLD.Libre1, 'Libre2', OLD.Libre2, 'Libre3', OLD.Libre3),
    json_object('Labo', NEW.Labo, 'Nom', NEW.Nom, 'Tel', NEW.Tel, 'TelP', NEW.TelP, 'Email', NEW.Email,
      'Adresse', NEW.Adresse, 'CommuneVM', NEW.CommuneVM, 'Url', NEW.Url, 'Budget', NEW.Budget, 'Mdp', NEW.Mdp,
      'Laboratoire', NEW.Laboratoire, 'Libre1', NEW.Libre1, 'Libre2', NEW.Libre2, 'Libre3', NEW.Libre3)); END;
CREATE TRIGGER Labo_Journal_Suppression AFTER DELETE ON Labo
  WHEN fr_changement() IS NOT NULL
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(NULL, OLD.Labo, NULL), 'Labo', OLD.Num,
    json_object('Labo', OLD.Labo, 'Nom', OLD.Nom, 'Tel', OLD.Tel, 'TelP', OLD.TelP, 'Email', OLD.Email,
      'Adresse', OLD.Adresse, 'CommuneVM', OLD.CommuneVM, 'Url', OLD.Url, 'Budget', OLD.Budget, 'Mdp', OLD.Mdp,
      'Laboratoire', OLD.Laboratoire, 'Libre1', OLD.Libre1, 'Libre2', OLD.Libre2, 'Libre3', OLD.Libre3), NULL); END;
CREATE TRIGGER Passage_Journal_Ajout AFTER INSERT ON Passage
  WHEN fr_changement() IS NOT NULL
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(NEW.Medecin, NEW.Labo, NULL), 'Passage', NEW.Num,
    NULL, json_object('Labo', NEW.Labo, 'Medecin', NEW.Medecin, 'Passage', NEW.Passage, 'Libre1', NEW.Libre1,
      'Libre2', NEW.Libre2)); END;
CREATE TRIGGER Passage_Journal_Maj AFTER UPDATE ON Passage
  WHEN fr_changement() IS NOT NULL AND json_array(OLD.Labo, OLD.Medecin, OLD.Passage, OLD.Libre1, OLD.Libre2)
    IS NOT json_array(NEW.Labo, NEW.Medecin, NEW.Passage, NEW.Libre1, NEW.Libre2)
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(NEW.Medecin, NEW.Labo, NULL), 'Passage', NEW.Num,
    json_object('Labo', OLD.Labo, 'Medecin', OLD.Medecin, 'Passage', OLD.Passage, 'Libre1', OLD.Libre1,
      'Libre2', OLD.Libre2),
    json_object('Labo', NEW.Labo, 'Medecin', NEW.Medecin, 'Passage', NEW.Passage, 'Libre1', NEW.Libre1,
      'Libre2', NEW.Libre2)); END;
CREATE TRIGGER Passage_Journal_Suppression AFTER DELETE ON Passage
  WHEN fr_changement() IS NOT NULL
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(OLD.Medecin, OLD.Labo, NULL), 'Passage', OLD.Num,
    json_object('Labo', OLD.Labo, 'Medecin', OLD.Medecin, 'Passage', OLD.Passage, 'Libre1', OLD.Libre1,
      'Libre2', OLD.Libre2), NULL); END;
CREATE TRIGGER Produit_Journal_Ajout AFTER INSERT ON Produit
  WHEN fr_changement() IS NOT NULL
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(NEW.Medecin, NEW.Labo, substr(NEW.Date, 1, 4)), 'Produit', NEW.Num,
    NULL, json_object('Medecin', NEW.Medecin, 'Labo', NEW.Labo, 'Delegue', NEW.Delegue, 'Date', NEW.Date,
      'Produit', NEW.Produit)); END;
CREATE TRIGGER Produit_Journal_Maj AFTER UPDATE ON Produit
  WHEN fr_changement() IS NOT NULL AND json_array(OLD.Medecin, OLD.Labo, OLD.Delegue, OLD.Date, OLD.Produit)
    IS NOT json_array(NEW.Medecin, NEW.Labo, NEW.Delegue, NEW.Date, NEW.Produit)
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(NEW.Medecin, NEW.Labo, substr(NEW.Date, 1, 4)), 'Produit', NEW.Num,
    json_object('Medecin', OLD.Medecin, 'Labo', OLD.Labo, 'Delegue', OLD.Delegue, 'Date', OLD.Date,
      'Produit', OLD.Produit),
    json_object('Medecin', NEW.Medecin, 'Labo', NEW.Labo, 'Delegue', NEW.Delegue, 'Date', NEW.Date,
      'Produit', NEW.Produit)); END;
CREATE TRIGGER Produit_Journal_Suppression AFTER DELETE ON Produit
  WHEN fr_changement() IS NOT NULL
  BEGIN INSERT INTO Journal (Modification, Objet, Ligne, Avant, Apres) VALUES (fr_changement(OLD.Medecin, OLD.Labo, substr(OLD.Date, 1, 4)), 'Produit', OLD.Num,
    json_object('Medecin', OLD.Medecin, 'Labo', OLD.Labo, 'Delegue', OLD.Delegue, 'Date', OLD.Date,
      'Produit', OLD.Produit), NULL); END;
