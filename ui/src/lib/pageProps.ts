/** What a screen is given from its route. */
export interface PageProps {
  /** the record's id, or the sub-page (inventory filter, boards tab, settings tab) */
  id?: string;
  /** the other values of the route in order: presets such as a supplier, purchase or order id */
  params?: string[];
}
