-- Tables of Quarvel.mdb. Column positions are fixed: the upgrade and the import tool
-- copy rows column by column by position. Every text column compares with FRNOCASE,
-- a collation registered by the programs that folds letter case, accented letters
-- included ("É" equals "é"), as the practice's old store did.
CREATE TABLE Labo (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Labo TEXT COLLATE FRNOCASE,
  Nom TEXT COLLATE FRNOCASE,
  Tel TEXT COLLATE FRNOCASE,
  TelP TEXT COLLATE FRNOCASE,
  Email TEXT COLLATE FRNOCASE,
  Adresse TEXT COLLATE FRNOCASE,
  CommuneVM TEXT COLLATE FRNOCASE,
  Url TEXT COLLATE FRNOCASE,
  Budget TEXT COLLATE FRNOCASE,
  Mdp TEXT COLLATE FRNOCASE,
  Laboratoire TEXT COLLATE FRNOCASE,
  Libre1 TEXT COLLATE FRNOCASE,
  Libre2 TEXT COLLATE FRNOCASE,
  Libre3 TEXT COLLATE FRNOCASE
);
CREATE TABLE Visite (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Medecin TEXT COLLATE FRNOCASE,
  Labo TEXT COLLATE FRNOCASE,
  Jour TEXT COLLATE FRNOCASE,
  Mois TEXT COLLATE FRNOCASE,
  An TEXT COLLATE FRNOCASE,
  Heure TEXT COLLATE FRNOCASE
);
CREATE TABLE Passage (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Labo TEXT COLLATE FRNOCASE,
  Medecin TEXT COLLATE FRNOCASE,
  Passage TEXT COLLATE FRNOCASE,
  Libre1 TEXT COLLATE FRNOCASE,
  Libre2 TEXT COLLATE FRNOCASE
);
-- Date holds a day as yyyy-mm-dd.
CREATE TABLE Produit (
  Num INTEGER PRIMARY KEY AUTOINCREMENT,
  Medecin TEXT COLLATE FRNOCASE,
  Labo TEXT COLLATE FRNOCASE,
  Delegue TEXT COLLATE FRNOCASE,
  Date DATE,
  Produit TEXT COLLATE FRNOCASE
);
-- Indexes for the lookups of the card, the agenda and the lists.
CREATE INDEX Labo_Labo ON Labo(Labo);
CREATE INDEX Labo_Nom ON Labo(Nom);
CREATE INDEX Visite_Medecin_An_Mois ON Visite(Medecin, An, Mois, Jour, Labo, Heure);
CREATE INDEX Visite_Labo_Medecin ON Visite(Labo, Medecin, An);
CREATE INDEX Passage_Labo_Medecin ON Passage(Labo, Medecin);
CREATE INDEX Passage_Medecin ON Passage(Medecin);
CREATE INDEX Produit_Medecin_Labo_Date ON Produit(Medecin, Labo, Date);
CREATE INDEX Produit_Delegue_Medecin ON Produit(Delegue, Medecin);
