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
-- The year purge, and the year's review of every doctor, which it answers alone: each
-- laboratory's visits one after the other, their days with them.
CREATE INDEX Visite_An ON Visite(An, LaboCle, Mois, Jour);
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
