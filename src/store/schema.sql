-- Tables of Quarvel.mdb. Column positions are fixed: the upgrade and the import tool
-- copy rows column by column by position. Every text column compares with NOCASE, a
-- collation every SQLite tool knows (so any of them can read, dump and check the
-- file); the programs register their own NOCASE on their connections, which folds
-- accented letters too ("É" equals "é", "é" differs from "e"), as the practice's old
-- store did.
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
  Libre3 TEXT COLLATE NOCASE
);
CREATE TABLE Visite (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Medecin TEXT COLLATE NOCASE,
  Labo TEXT COLLATE NOCASE,
  Jour TEXT COLLATE NOCASE,
  Mois TEXT COLLATE NOCASE,
  An TEXT COLLATE NOCASE,
  Heure TEXT COLLATE NOCASE
);
CREATE TABLE Passage (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Labo TEXT COLLATE NOCASE,
  Medecin TEXT COLLATE NOCASE,
  Passage TEXT COLLATE NOCASE,
  Libre1 TEXT COLLATE NOCASE,
  Libre2 TEXT COLLATE NOCASE
);
-- Date holds a day as yyyy-mm-dd.
CREATE TABLE Produit (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Medecin TEXT COLLATE NOCASE,
  Labo TEXT COLLATE NOCASE,
  Delegue TEXT COLLATE NOCASE,
  Date DATE,
  Produit TEXT COLLATE NOCASE
);
-- Indexes for the lookups of the card, the agenda and the lists.
CREATE INDEX Labo_Labo ON Labo(Labo);
CREATE INDEX Labo_Nom ON Labo(Nom);
CREATE INDEX Visite_Medecin_An_Mois ON Visite(Medecin, An, Mois, Jour, Labo, Heure);
-- Holding every column of a visit, this one answers the laboratory's list alone; it
-- must, or the planner prefers the doctor's index, which does.
CREATE INDEX Visite_Labo_Medecin ON Visite(Labo, Medecin, An, Mois, Jour, Heure);
-- The year purge.
CREATE INDEX Visite_An ON Visite(An);
CREATE INDEX Passage_Labo_Medecin ON Passage(Labo, Medecin);
CREATE INDEX Passage_Medecin ON Passage(Medecin);
CREATE INDEX Produit_Medecin_Labo_Date ON Produit(Medecin, Labo, Date);
CREATE INDEX Produit_Delegue_Medecin ON Produit(Delegue, Medecin);
